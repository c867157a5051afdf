#pragma once

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace corvask {

// One worktree of a repository, as `git worktree list --porcelain` lists it. Identified by its path.
struct Worktree {
    QString path;                  // absolute, as git lists it
    std::optional<QString> head;   // the full commit id checked out there
    std::optional<QString> branch; // short name; absent when detached
    bool isMain = false;           // git lists the main worktree first
    bool isLocked = false;
    bool isPrunable = false;

    QUrl url() const { return QUrl::fromLocalFile(path); }
    // The folder's name.
    QString name() const;

    // Reads the porcelain list, its lines ending in line breaks or (with -z) in zero bytes; what it
    // cannot read it skips.
    static QList<Worktree> parseList(QStringView text);

    QJsonObject toJson() const;
    // Absent when a required key is missing or has the wrong type.
    static std::optional<Worktree> fromJson(const QJsonObject& object);

    friend bool operator==(const Worktree&, const Worktree&) = default;
};

size_t qHash(const Worktree& worktree, size_t seed = 0);

} // namespace corvask
