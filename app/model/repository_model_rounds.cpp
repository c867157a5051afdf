/*
 * Records snapshots of a worktree as numbered rounds and lets the review show the changes since
 * one of them. The user's and the agent's recordings meet in recordRoundIn, which takes the
 * worktree's turn, snapshots the tree, stores the round in git and then adds it to the review
 * record. Clearing takes the same turn, so the two do not overlap in one worktree. Rounds recorded
 * as unread can form an arrival, which openReview turns into a view and setRoundView ends.
 */
#include "app/model/repository_model.h"

#include "app/model/git_pool.h"
#include "app/model/operation_failure_message.h"
#include "app/model/preferences.h"
#include "app/model/review_state.h"
#include "app/model/worktree_state.h"

namespace corvask {

namespace {

// Gives a worktree's turn back on every way out of a coroutine. A frame unwound because its model
// is gone has no queue left to give it to.
class HeldTurn {
  public:
    // Takes no turn itself: create it only after the wait for the same key has ended.
    HeldTurn(TurnQueue& queue, QObject* owner, QString key)
        : queue(queue), owner(owner), key(std::move(key)) {}
    ~HeldTurn() {
        if (owner) queue.release(key);
    }
    // A copy would release the same turn twice.
    HeldTurn(const HeldTurn&) = delete;
    HeldTurn& operator=(const HeldTurn&) = delete;

  private:
    TurnQueue& queue;
    // Goes null when the model is destroyed, the sign that the queue must not be touched any more.
    QPointer<QObject> owner;
    QString key;
};

} // namespace

// An empty round without failed means that the worktree had not changed since its last round.
struct RepositoryModel::RoundRecording {
    std::optional<Round> round;
    bool failed = false; // the error is set
};

QCoro::Task<RepositoryModel::RoundRecording> RepositoryModel::recordRoundIn(QString label, QString worktree,
                                                                            bool unread) {
    // A user's and an agent's recording of one worktree would otherwise read the same last number.
    TurnQueue::Wait turn = m_roundTurns.take(worktree);
    co_await turn;
    const HeldTurn held(m_roundTurns, this, worktree);
    const Repository repository(worktree);
    RoundRecording recording;
    try {
        auto snapshotting = onGitPool(this, [repository] { return repository.snapshotTree(); });
        const QString tree = co_await snapshotting;
        const QList<Round> rounds = m_reviewState->record().rounds.value(worktree);
        // Only the last round is compared, so going back to an earlier state counts as a change:
        // trees A, B and A again make three rounds.
        if (rounds.isEmpty() || rounds.constLast().tree != tree) {
            // The last number in the record: 4 after rounds 1 to 4, and 0 when there are none yet.
            const int floor = rounds.isEmpty() ? 0 : int(rounds.constLast().number);
            auto committing = onGitPool(this, [repository, tree, worktree, floor] {
                return repository.recordRound(tree, worktree, floor);
            });
            const Repository::RecordedRound recorded = co_await committing;
            const Round round{recorded.number, tree, recorded.commit, QDateTime::currentDateTimeUtc(), label};
            // Git comes first and the record second: if recordRound throws, the record does not
            // list a round that was not stored.
            m_reviewState->editedRecord().addRound(round, worktree, unread);
            saveRecord();
            recording.round = round;
        }
    } catch (const std::exception& error) {
        setErrorMessage(QString::fromUtf8("Could not record the round: ") + errorDescription(error));
        recording.failed = true;
    }
    co_return recording;
}

QCoro::Task<std::optional<Round>>
RepositoryModel::recordRoundSnapshot(QString label, std::optional<QString> worktree, bool unread) {
    QCoro::Task<RoundRecording> recording =
        recordRoundIn(label, worktree.value_or(m_worktreeState->selectedPath()), unread);
    // An empty answer stands for both an unchanged worktree and a failure. Callers that must tell
    // them apart use recordRoundIn.
    co_return (co_await recording).round;
}

QCoro::Task<> RepositoryModel::recordRound() {
    QCoro::Task<RoundRecording> recording =
        recordRoundIn(QString::fromUtf8("Recorded by you"), m_worktreeState->selectedPath(), false);
    const RoundRecording recorded = co_await recording;
    if (!recorded.round && !recorded.failed)
        setNotice(QString::fromUtf8("Nothing changed since the last round."));
}

QCoro::Task<> RepositoryModel::agentFinished(std::optional<QString> worktree) {
    // The paths are copied first, because the list of worktrees can change while the recordings
    // are awaited.
    QStringList paths;
    if (worktree)
        paths.append(*worktree);
    else
        for (const Worktree& each : m_worktreeState->worktrees())
            paths.append(each.path);
    // One after another: a failure in one worktree leaves its error and the next is still tried.
    for (const QString& path : paths) {
        QCoro::Task<RoundRecording> recording =
            recordRoundIn(QString::fromUtf8("Agent finished"), path, true);
        co_await recording;
    }
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
    const bool opensReview = Preferences::shared().openReviewOnFinish();
    // Only an arrival in the selected worktree opens the review, and a review already open keeps
    // its view.
    if (opensReview && !m_reviewState->isReviewing() &&
        m_reviewState->record().arrival(m_worktreeState->selectedPath())) {
        QCoro::Task<> opening = openReview();
        co_await opening;
    }
}

QCoro::Task<> RepositoryModel::setRoundView(RoundView view) {
    assignRoundView(view);
    // Any choice of view, the one shown included, ends the arrival.
    if (m_reviewState->record().arrival(m_worktreeState->selectedPath())) {
        m_reviewState->editedRecord().markRoundsRead(m_worktreeState->selectedPath());
        saveRecord();
    }
    m_reviewState->setSelection({});
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

QCoro::Task<> RepositoryModel::openReview() {
    m_reviewState->setIsReviewing(true);
    // Read before setRoundView, which marks the rounds read and so ends the arrival. Without an
    // arrival the current view stays.
    const std::optional<RoundArrival> arrival =
        m_reviewState->record().arrival(m_worktreeState->selectedPath());
    if (!arrival) co_return;
    QCoro::Task<> choosing =
        setRoundView(arrival->previous ? RoundView::since(*arrival->previous) : RoundView::all());
    co_await choosing;
}

QCoro::Task<> RepositoryModel::clearRounds() {
    // Kept for the whole call, since the user may select another worktree during the waits.
    const QString path = m_worktreeState->selectedPath();
    // Waits for a recording of the worktree, so no round lands after its refs are gone.
    TurnQueue::Wait turn = m_roundTurns.take(path);
    co_await turn;
    // Optional, so that the turn can be given back early, before the change of view and its
    // refresh are awaited.
    std::optional<HeldTurn> held;
    held.emplace(m_roundTurns, this, path);
    const Repository repository(path);
    std::optional<QString> failure;
    try {
        auto deleting = onGitPool(this, [repository, path] { repository.deleteRounds(path); });
        co_await deleting;
    } catch (const std::exception& error) {
        failure = QString::fromUtf8("Could not clear the rounds: ") + errorDescription(error);
    }
    if (failure) {
        setErrorMessage(failure);
        co_return;
    }
    // Reached only once git has deleted the rounds, so after a failure the record still lists
    // them.
    m_reviewState->editedRecord().clearRounds(path);
    saveRecord();
    held.reset();
    // A view since a round has lost its starting point. If another worktree is selected by now,
    // its view is left alone.
    if (!m_reviewState->roundView().isAll() && m_worktreeState->selectedPath() == path) {
        QCoro::Task<> choosing = setRoundView(RoundView::all());
        co_await choosing;
    }
    setNotice(QString::fromUtf8("Cleared the rounds of this worktree."));
}

// The base is kept per worktree path and replaces an earlier one. It is saved before the refresh,
// which is awaited last.
QCoro::Task<> RepositoryModel::setBaseBranch(QString name) {
    m_reviewState->editedRecord().bases.insert(m_worktreeState->selectedPath(), name);
    saveRecord();
    QCoro::Task<> refreshing = refresh();
    co_await refreshing;
}

} // namespace corvask
