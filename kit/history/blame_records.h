#pragma once

#include "kit/history/blame.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

namespace corvask {

class Repository;

// A file's blame in two reads: the blame with the fields git's blame gives of each commit (author,
// e-mail, author time, subject), which is enough for a first screen; then the whole log records of
// those commits (parents, body, refs), which name the agents.
struct BlameRecords {
    // git's `blame --porcelain` output: its lines, and each commit with the blame's own fields.
    static Blame fromPorcelain(QStringView output);
    // The working-tree version's blame with the blame's own fields. Throws GitError.
    static Blame ownFields(const Repository& repository, const QString& path);
    // The whole log records of the commits named, read in one log call. Throws GitError.
    static QHash<QString, Commit> whole(const Repository& repository, const QList<QString>& hashes);
};

} // namespace corvask
