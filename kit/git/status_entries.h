#pragma once

#include "kit/git/conflicted_file.h"
#include "kit/git/file_diff.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace corvask {

// The uncommitted changes as one `git status --porcelain=v2 -z` lists them: what each path's index
// and work tree did, without a line of any diff. The diffs carry paths and a status only.
struct StatusEntries {
    QList<FileDiff> staged;   // the index against HEAD
    QList<FileDiff> unstaged; // the work tree against the index
    QStringList untracked;    // every untracked file, in git's order
    QList<ConflictedFile> conflicts;

    // The arguments after `git`: every untracked file on its own, renames found as the diffs of the
    // changes find them whatever the user's status.renames says, and no index lock taken beside them.
    static const QStringList& arguments();
    // Headers, ignored items and records of an unknown kind are skipped.
    static StatusEntries parse(QStringView output);

    friend bool operator==(const StatusEntries&, const StatusEntries&) = default;
};

} // namespace corvask
