#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>

namespace corvask {

// One configured remote. Identified by its name.
struct Remote {
    QString name;
    QString fetchURL; // the push URL when git lists only that; "" when neither
    QString pushURL;  // the fetch URL when git lists only that; "" when neither

    const QString& id() const { return name; }

    // Reads `remote -v`: one "name<TAB>URL (fetch)" or "(push)" line per remote and direction.
    // Remotes keep the order in which they first appear; unreadable lines are skipped.
    static QList<Remote> parseVerbose(QStringView output);

    // The URL with the password of its user part shown as "***" ("https://user:***@host/x"), for
    // everywhere but the field that edits it.
    static QString maskingPassword(const QString& url);

    friend bool operator==(const Remote&, const Remote&) = default;
};

size_t qHash(const Remote& remote, size_t seed = 0);

} // namespace corvask
