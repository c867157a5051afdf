#pragma once

#include "kit/git/commit_summary.h"
#include "kit/history/bisect_status.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/conflict_text.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_progress.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

namespace corvask {

class RepositoryState;
class HistoryOperations;

// Where the selected worktree's history stands, as the last load read it: the commits the review
// lists, the merge, rebase, cherry-pick or revert stopped in it with its conflicts, a running bisect,
// and whether the last commit can be undone. Only the model writes it. A setter tells observers only
// when the value changes. Main thread only.
class HistoryState : public QObject {
    Q_OBJECT

  public:
    // The repository's, from the state a view holds.
    static HistoryState& of(const RepositoryState& state);

    // What the model can do to the history.
    HistoryOperations& operations() const { return *m_operations; }

    // The commits ahead of the base that the branch scope reviews; none in the other scopes.
    const QList<CommitSummary>& commits() const { return m_commits; }
    const std::optional<PendingOperation>& pendingOperation() const { return m_pendingOperation; }
    // Kept from the last conflict seen while none stands.
    const ConflictSides& conflictSides() const { return m_conflictSides; }
    // The parsed text of each conflicted file, by path.
    const QMap<QString, ConflictText>& conflictTexts() const { return m_conflictTexts; }
    bool canUndoLastCommit() const { return m_canUndoLastCommit; }
    const std::optional<BisectStatus>& bisect() const { return m_bisect; }
    // Only while a rebase stands.
    const std::optional<RebaseProgress>& rebaseProgress() const { return m_rebaseProgress; }

  Q_SIGNALS:
    void commitsChanged();
    void pendingOperationChanged();
    void conflictSidesChanged();
    void conflictTextsChanged();
    void canUndoLastCommitChanged();
    void bisectChanged();
    void rebaseProgressChanged();

  private:
    friend class RepositoryModel;
    // Tests set what the model would read.
    friend struct HistoryStateWriter;

    HistoryState(HistoryOperations* operations, QObject* parent)
        : QObject(parent), m_operations(operations) {}

    void setCommits(const QList<CommitSummary>& commits);
    void setPendingOperation(const std::optional<PendingOperation>& operation);
    void setConflictSides(const ConflictSides& sides);
    void setConflictTexts(const QMap<QString, ConflictText>& texts);
    void setCanUndoLastCommit(bool can);
    void setBisect(const std::optional<BisectStatus>& status);
    void setRebaseProgress(const std::optional<RebaseProgress>& progress);

    HistoryOperations* const m_operations;
    QList<CommitSummary> m_commits;
    std::optional<PendingOperation> m_pendingOperation;
    ConflictSides m_conflictSides{QStringLiteral("HEAD"), QStringLiteral("theirs")};
    QMap<QString, ConflictText> m_conflictTexts;
    bool m_canUndoLastCommit = false;
    std::optional<BisectStatus> m_bisect;
    std::optional<RebaseProgress> m_rebaseProgress;
};

} // namespace corvask
