/*
 * Words a failed git command for display, falling back to its first argument and exit status.
 */
#include "kit/git/git_error.h"

namespace corvask {

QString GitError::errorDescription() const {
    const QString trimmed = stderrText.trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    // value(0) yields an empty string for an empty argument list, where indexing would be out of
    // range.
    return QString::fromUtf8("git %1 failed (%2)").arg(arguments.value(0)).arg(status);
}

} // namespace corvask
