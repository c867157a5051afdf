/*
 * Asks how to merge a branch into the current one, then runs the merge or passes it to the agent.
 * load() works in two stages: the preview comes first and is rendered at once, then the
 * uncommitted paths follow and m_loaded is set. build() lays the sheet out from m_preview,
 * m_uncommitted and m_style, and offers actions only when commits would come in; setStyle() and
 * merge() change the state and render again. The static helpers turn a preview into texts and
 * choices.
 */
#include "app/views/sheets/merge_branch_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"
#include "kit/history/commit.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

MergeBranchSheet::MergeBranchSheet(RepositoryState* model, QString name, SheetDismiss dismiss,
                                   QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), m_model(model), m_name(std::move(name)) {
    connect(&BranchState::of(*model), &BranchState::branchChanged, this, &MergeBranchSheet::render);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &MergeBranchSheet::render);
    followAgents(model);
    render();
    load();
}

void MergeBranchSheet::setStyle(MergeStyle style) {
    // Choosing the style already set changes nothing, so the sheet is not laid out again.
    if (m_style == style) return;
    m_style = style;
    render();
}

QCoro::Task<> MergeBranchSheet::load() {
    QPointer<MergeBranchSheet> self(this);
    // Read before the first wait, so the uncommitted files belong to the worktree that was
    // selected when loading began, even if the selection changes meanwhile.
    const QString worktree = WorktreeState::of(*m_model).selectedPath();
    QCoro::Task<std::optional<MergePreview>> reading = BranchOperations::of(*m_model).branchCommits(m_name);
    std::optional<MergePreview> read = co_await reading;
    // The sheet may be deleted during either wait; self is a coroutine local and can be tested
    // without it.
    if (!self) co_return;
    m_preview = std::move(read);
    render();
    QCoro::Task<QStringList> listing = WorktreeOperations::of(*m_model).uncommittedPaths(worktree);
    const QStringList paths = co_await listing;
    if (!self) co_return;
    m_uncommitted = paths;
    // Set last: with no preview, build() shows the spinner until this is true and the error from
    // then on.
    m_loaded = true;
    render();
}

QString MergeBranchSheet::incomingText(const MergePreview& preview) {
    // The larger number counts, in case the list holds fewer commits than the total. With
    // incomingCount 12 and 10 listed, the text says 12 commits, names the first 3 and adds "and 9
    // more".
    const int count = std::max(preview.incomingCount, int(preview.incoming.size()));
    QStringList subjects;
    for (qsizetype i = 0; i < preview.incoming.size() && i < 3; ++i)
        subjects.append(preview.incoming[i].subject);
    QString text =
        (count == 1 ? QStringLiteral("1 commit comes") : QStringLiteral("%1 commits come").arg(count)) +
        QStringLiteral(" in, changing ") +
        (preview.files.size() == 1 ? QStringLiteral("1 file")
                                   : QStringLiteral("%1 files").arg(preview.files.size())) +
        QStringLiteral(": ") + subjects.join(QStringLiteral("; "));
    if (count > 3) text += QStringLiteral("; and %1 more").arg(count - 3);
    return text + QLatin1Char('.');
}

QList<std::pair<MergeStyle, QString>> MergeBranchSheet::styles(bool fastForward, const QString& into,
                                                               const QString& name) {
    const QString squash = QStringLiteral("Squash into one change, to commit yourself");
    // Only a merge that can fast-forward leaves a choice about the merge commit. Otherwise the
    // standard merge makes one in any case, and a separate entry would offer the same thing twice.
    if (fastForward)
        return {{MergeStyle::standard, QStringLiteral("Merge, by moving %1 forward").arg(into)},
                {MergeStyle::noFastForward,
                 QStringLiteral("Always make a merge commit, keeping %1 visible").arg(name)},
                {MergeStyle::squash, squash}};
    return {{MergeStyle::standard, QStringLiteral("Merge, with a merge commit")},
            {MergeStyle::squash, squash}};
}

FactLine MergeBranchSheet::conflictFact(const std::optional<QStringList>& conflicts, MergeStyle style) {
    // nullopt means that conflicts could not be determined, an empty list that there are none; the
    // two must not be mixed up.
    if (!conflicts)
        return {QStringLiteral("questionmark.circle"),
                QStringLiteral("git could not tell ahead of time whether it conflicts.")};
    if (conflicts->isEmpty())
        return {QStringLiteral("checkmark"),
                style == MergeStyle::squash
                    ? QStringLiteral("Applies cleanly. Its changes are staged as one, and "
                                     "nothing is committed until you do.")
                    : QStringLiteral("Merges cleanly.")};
    return {QStringLiteral("exclamationmark.triangle"),
            SheetTexts::fileNames(*conflicts) +
                QStringLiteral(
                    " changed on both sides and will conflict. A merge here stops at the conflict, for "
                    "you or an agent to resolve."),
            true};
}

void MergeBranchSheet::build(QVBoxLayout* stack) {
    const QString into = SheetTexts::branch(BranchState::of(*m_model));
    addTitle(stack, QStringLiteral("Merge %1 into %2?").arg(m_name, into));
    // A preview without incoming commits is not ready: there is nothing to merge, so neither the
    // styles nor the merge buttons are added.
    const bool ready = m_preview && !m_preview->incoming.isEmpty();
    if (!m_preview && !m_loaded) {
        addSpinner(stack);
    } else if (!m_preview) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the merge would bring in."), true);
    } else if (!ready) {
        addFact(stack, QStringLiteral("checkmark"),
                QStringLiteral("%1 already has everything on %2.").arg(into, m_name));
    } else {
        addFact(stack, QStringLiteral("arrow.triangle.merge"), incomingText(*m_preview));
        addChoices<MergeStyle>(stack, styles(m_preview->fastForward, into, m_name), m_style,
                               [this](MergeStyle style) { setStyle(style); });
        addFacts(stack, {conflictFact(m_preview->conflicts, m_style)});
        if (!m_uncommitted.isEmpty())
            addFact(
                stack, QStringLiteral("doc"),
                (m_uncommitted.size() == 1
                     ? QStringLiteral("1 uncommitted file stays as they are.")
                     : QStringLiteral("%1 uncommitted files stay as they are.").arg(m_uncommitted.size())) +
                    QStringLiteral(" If the merge touches one, git stops before it starts."));
        if (SheetTexts::agentAtWork(*m_model))
            addFact(stack, QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("An agent is working in this worktree. Asking it to merge waits until it "
                                   "finishes."),
                    true);
    }
    SheetButtons* row = addButtons(stack);
    // Past this point m_preview is set, which the dereferences below need.
    if (!ready) return;
    // Unknown conflicts do not count as none: quiet needs a determined, empty list and no agent at
    // work.
    const bool quiet =
        m_preview->conflicts && m_preview->conflicts->isEmpty() && !SheetTexts::agentAtWork(*m_model);
    addRunAndAsk(
        row, m_style == MergeStyle::squash ? QStringLiteral("Squash") : QStringLiteral("Merge"),
        QStringLiteral("Ask Agent to Merge"),
        QStringLiteral("Type a request to merge into the agent; you press Return to send it"), quiet,
        m_working, [this] { merge(); }, [this] { askAgent(); });
}

void MergeBranchSheet::merge() {
    if (m_working) return;
    // Set before render(), so build() passes it to addRunAndAsk() for the new buttons; a second
    // call returns above.
    m_working = true;
    render();
    closeWhenGitEnds(
        *m_model, [&] { return BranchOperations::of(*m_model).merge(m_name, m_style); }, dismissAction());
}

void MergeBranchSheet::askAgent() {
    BranchOperations::of(*m_model).askAgentToMerge(m_name, m_preview ? m_preview->conflicts : std::nullopt);
    // Comes last, so no member is used after the sheet has been told to close.
    dismiss();
}

} // namespace corvask
