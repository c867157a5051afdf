/*
 * Lays out the reset sheet from four pieces of state: the preview, whether its reading has ended,
 * the chosen mode and whether a reset is running. The constructor renders once with a spinner and
 * then starts load(), which renders again with the result. Picking a mode, a change of branch,
 * upstream or selected worktree, and the start of the reset all render too, so the code that
 * changes something never touches a widget itself. reset() passes the commit, the mode and the
 * preview to HistoryOperations and has the sheet closed through closeWhenGitEnds().
 */
#include "app/views/sheets/reset_sheet.h"

#include "app/model/branch_state.h"
#include "app/model/history_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

ResetSheet::ResetSheet(RepositoryState* model, Commit commit, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), m_model(model), m_commit(std::move(commit)) {
    // The title names the branch and the force push warning names its upstream, so a change of
    // either has to be rendered.
    for (auto changed : {&BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &ResetSheet::render);
    // The agent warning depends on the selected worktree, which can change while the sheet is
    // open.
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &ResetSheet::render);
    followAgents(model);
    // m_loaded is still false here, so this pass shows the title, the subject and a spinner with
    // the button off.
    render();
    load();
}

void ResetSheet::setMode(ResetMode mode) {
    if (m_mode == mode) return;
    m_mode = mode;
    render();
}

// The sheet may be gone by the time the preview arrives, so the QPointer is made before the wait
// and checked before a member is touched. A failed read leaves the preview empty but still sets
// m_loaded, which is how build() tells a failure from a reading that goes on.
QCoro::Task<> ResetSheet::load() {
    QPointer<ResetSheet> self(this);
    QCoro::Task<std::optional<ResetPreview>> reading = HistoryOperations::of(*m_model).resetPreview(m_commit);
    std::optional<ResetPreview> preview = co_await reading;
    if (!self) co_return;
    m_preview = std::move(preview);
    m_loaded = true;
    render();
}

// Works from its arguments alone, so the lines for a preview can be had without a sheet. With
// pushedLeaving 2 and the upstream origin/main, the first line starts "2 of them are on
// origin/main already"; "them" are the commits listed above as left by the branch.
QList<FactLine> ResetSheet::facts(const ResetPreview& preview, ResetMode mode,
                                  const std::optional<QString>& upstream, bool agentAtWork) {
    QList<FactLine> lines;
    if (preview.pushedLeaving > 0)
        lines.append(
            {QStringLiteral("exclamationmark.triangle"),
             (preview.pushedLeaving == 1 ? QStringLiteral("1 of them is")
                                         : QStringLiteral("%1 of them are").arg(preview.pushedLeaving)) +
                 QStringLiteral(" on ") + upstream.value_or(QStringLiteral("the upstream")) +
                 QStringLiteral(" already. Putting the branch there again needs a force push."),
             true});
    // Only a hard reset touches uncommitted changes, so they get either the warning here or the
    // reassurance further down, and neither when there are none.
    const bool hard = mode == ResetMode::hard;
    if (hard && !preview.uncommitted.isEmpty())
        lines.append({QStringLiteral("trash"),
                      QStringLiteral("Uncommitted changes to ") + SheetTexts::fileNames(preview.uncommitted) +
                          QStringLiteral(" are lost. Untracked files stay."),
                      true});
    if (hard && !preview.leaving.isEmpty())
        lines.append({QStringLiteral("clock.arrow.circlepath"),
                      QStringLiteral("The commits it leaves stay in the reflog for a while, should you need "
                                     "them back.")});
    if (!hard && !preview.uncommitted.isEmpty())
        lines.append({QStringLiteral("doc"), QStringLiteral("Uncommitted changes stay as they are.")});
    if (agentAtWork)
        lines.append({QStringLiteral("exclamationmark.triangle"), SheetTexts::agentWarning(), true});
    return lines;
}

// Reads the branch, upstream and agent afresh on each call, so the texts match the state at that
// render.
void ResetSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*m_model));
    addTitle(stack, QStringLiteral("Reset %1 to %2?").arg(branch, m_commit.shortHash()));
    TokenLabel* subject = addText(stack, m_commit.subject);
    // Keeps a long subject to the height of two lines.
    subject->setMaximumHeight(subject->fontMetrics().lineSpacing() * 2);
    if (!m_loaded) {
        addSpinner(stack);
    } else if (!m_preview) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the reset would change."), true);
    } else {
        const ResetPreview& preview = *m_preview;
        // With nothing to leave or reach the branch stays put, but the modes are still offered,
        // since they can change the index and the working tree.
        if (preview.leaving.isEmpty() && preview.arriving.isEmpty())
            addFact(stack, QStringLiteral("checkmark"),
                    branch +
                        QStringLiteral(" is already at this commit. A reset only changes what is staged or "
                                       "in the working tree."));
        // The count can be larger than the number of commits handed over, so it goes both into the
        // heading and to the column; an empty list adds no heading either.
        auto list = [stack](const QString& title, const QList<Commit>& commits, int count) {
            if (commits.isEmpty()) return;
            stack->addWidget(new CommitColumn(QStringLiteral("%1 (%2)").arg(title).arg(count), commits,
                                              nullptr, 5, count));
        };
        // The total is never shown smaller than the list itself: a leavingCount of 0 with 3 listed
        // commits gives 3.
        list(QStringLiteral("Commits %1 leaves").arg(branch), preview.leaving,
             std::max(preview.leavingCount, int(preview.leaving.size())));
        list(QStringLiteral("Commits it moves onto"), preview.arriving,
             std::max(preview.arrivingCount, int(preview.arriving.size())));
        addChoices<ResetMode>(
            stack,
            {{ResetMode::soft, QStringLiteral("Soft: keep their changes, staged")},
             {ResetMode::mixed, QStringLiteral("Mixed: keep their changes, unstaged")},
             {ResetMode::hard,
              QStringLiteral("Hard: throw their changes away, and every uncommitted change")}},
            m_mode, [this](ResetMode mode) { setMode(mode); });
        addFacts(stack, facts(preview, m_mode, BranchState::of(*m_model).tracking().upstream,
                              SheetTexts::agentAtWork(*m_model)));
    }
    SheetButtons* row = addButtons(stack);
    const bool hard = m_mode == ResetMode::hard;
    QPushButton* reset = hard ? row->addDestructiveAction(QStringLiteral("Reset and Discard"))
                              : row->addAction(QStringLiteral("Reset"));
    // Off while the preview loads, after it could not be read, and while a reset runs.
    reset->setEnabled(!m_working && m_preview);
    row->setDefaultAction(reset);
    connect(reset, &QPushButton::clicked, this, &ResetSheet::reset);
}

// Sets m_working before rendering, so the new button is already off when git starts and a repeated
// call returns at the guard.
void ResetSheet::reset() {
    if (m_working || !m_preview) return;
    m_working = true;
    render();
    closeWhenGitEnds(
        *m_model, [&] { return HistoryOperations::of(*m_model).reset(m_commit, m_mode, m_preview); },
        dismissAction());
}

} // namespace corvask
