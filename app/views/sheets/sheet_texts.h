#pragma once

#include <QString>
#include <QStringList>

namespace corvask {

class BranchState;
class RepositoryState;

// Wording the operation sheets share.
namespace SheetTexts {

// Typed one-line text without spaces and tabs at either end; line breaks stay.
QString trimmed(const QString& text);
// "1 commit", else "<n> commits".
QString commits(qsizetype count);
// The file names of the first four paths, joined by ", ", then " and <n> more" for the rest.
QString fileNames(const QStringList& paths);
// The shown branch, or "HEAD" when it is detached.
QString branch(const BranchState& branches);
// The branch's upstream, or "origin" when it has none.
QString upstream(const BranchState& branches);
// Whether an agent of the selected worktree is busy or waits for the user.
bool agentAtWork(RepositoryState& model);
QString agentWarning();

} // namespace SheetTexts

} // namespace corvask
