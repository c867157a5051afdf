/*
 * Copies a commit's ID through the supplied action, or else writes the hash to the clipboard.
 */
#include "app/views/commit/commit_actions.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvask {

void CommitActions::copy(const Commit& commit) const {
    if (copyCommitID) {
        copyCommitID(commit);
        return;
    }
    QGuiApplication::clipboard()->setText(commit.hash);
}

} // namespace corvask
