#pragma once

#include "kit/error.h"
#include "kit/git/file_diff.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace corvask {

// One stash entry as listed; `index` is its position at listing time and shifts when any worktree
// pushes or pops, so actions find the entry again by `hash`.
struct Stash {
    QString hash;
    int index = 0;
    QDateTime date; // committer time, UTC
    QString message;
    std::optional<QString> branch; // absent for a detached HEAD or a subject that names none
    int fileCount = 0;
    bool hasUntracked = false;

    QString ref() const { return QStringLiteral("stash@{%1}").arg(index); }

    // The output of `stash list` with the record format below; unreadable records are left out.
    static QList<Stash> parseList(QStringView output);
    static std::optional<Stash> parseRecord(QStringView record);
    // Branch and shown message from a reflog subject ("On b: message", "WIP on b: abc subject").
    static std::pair<std::optional<QString>, QString> branchName(const QString& subject);

    static QStringList listArguments();

    friend bool operator==(const Stash&, const Stash&) = default;
};

size_t qHash(const Stash& stash, size_t seed = 0);

struct StashContents {
    QList<FileDiff> changes;   // tracked files against the first parent, staged or not
    QList<FileDiff> untracked; // the untracked files stashed with it, all added

    friend bool operator==(const StashContents&, const StashContents&) = default;
};

// The entry is no longer in the list: another worktree popped or dropped it.
class StashGone : public Error {
  public:
    explicit StashGone(QString message) : message(std::move(message)) {}
    QString errorDescription() const override;
    QString message;
};

} // namespace corvask
