/*
 * Shows what a rebase onto the target would do, then runs it or hands it to the agent. The
 * constructor renders a spinner and starts load(), which reads the preview and then the files to
 * be put aside, rendering after each. build() draws whatever is known at that moment from the
 * members, so a change to them shows only after render(). The operation's buttons appear once the
 * preview has incoming commits.
 */
#include "app/views/sheets/rebase_sheet.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/ui/font.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/rebase_facts.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

RebaseSheet::RebaseSheet(RepositoryState* model, QString target, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), model(model), target(std::move(target)) {
    for (auto changed : {&BranchState::branchChanged, &BranchState::trackingChanged})
        connect(&BranchState::of(*model), changed, this, &RebaseSheet::render);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &RebaseSheet::render);
    followAgents(model);
    // The first render has to wait for this constructor: in the base class's, build() would still
    // be pure virtual. It comes before load() so that the spinner shows while git reads.
    render();
    load();
}

// The sheet may be closed during either wait, so `self` is checked after each one before a member
// is touched. The worktree path is taken before the first wait, so the files listed belong to the
// worktree selected when loading began.
QCoro::Task<> RebaseSheet::load() {
    QPointer<RebaseSheet> self(this);
    const QString worktree = WorktreeState::of(*model).selectedPath();
    QCoro::Task<std::optional<RebasePreview>> reading = BranchOperations::of(*model).rebasePreview(target);
    std::optional<RebasePreview> read = co_await reading;
    if (!self) co_return;
    preview = std::move(read);
    // Shows the preview without waiting for the file list; `uncommitted` is still 0, so its line
    // is left out until the next render.
    render();
    QCoro::Task<QStringList> listing = WorktreeOperations::of(*model).autostashPaths(worktree);
    const QStringList paths = co_await listing;
    if (!self) co_return;
    uncommitted = int(paths.size());
    // Tells a failed preview from one still being read: with no preview, build() shows the spinner
    // until this is set and the failure after it.
    loaded = true;
    render();
}

void RebaseSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*model));
    addTitle(stack, QStringLiteral("Rebase %1 onto %2?").arg(branch, target));
    // Only behind its target, the branch still rebases: nothing is replayed, and it moves up to it.
    const bool ready = preview && !preview->incoming.isEmpty();
    if (!preview && !loaded) {
        addSpinner(stack);
    } else if (!preview) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the rebase would replay."), true);
    } else if (preview->incoming.isEmpty()) {
        addFact(stack, QStringLiteral("checkmark"),
                QStringLiteral("%1 already starts from %2 as it is now.").arg(branch, target));
    } else {
        const qsizetype replayed = preview->replayedCount;
        addText(
            stack,
            QStringLiteral("Replays the %1 %2 has on top of %3, so the branch starts from the latest %3.")
                .arg(replayed == 1 ? QStringLiteral("commit") : QStringLiteral("%1 commits").arg(replayed),
                     branch, target));
        stack->addWidget(new CommitColumn(QStringLiteral("Replayed, oldest first"), preview->replayed,
                                          nullptr, CommitColumn::firstShown, replayed));
        stack->addWidget(new TokenLabel(QStringLiteral("Comes in underneath: %1 on %2")
                                            .arg(SheetTexts::commits(preview->incoming.size()), target),
                                        Color::inkTertiary, Font::style(TextStyle::sectionTitle)));
        addFacts(stack, RebaseFacts::leftOut(*preview, target));
        addFacts(stack, RebaseFacts::lines(preview->conflicts, uncommitted, SheetTexts::agentAtWork(*model)));
        // Replayed commits get new hashes, so the upstream no longer leads up to the branch and a
        // plain push is refused. With nothing replayed no commit is rewritten, and the warning is
        // left out.
        if (BranchState::of(*model).tracking().upstream && replayed > 0)
            addFact(stack, QStringLiteral("exclamationmark.triangle"),
                    QStringLiteral("%1 is on %2. After the rebase, pushing it needs a force push.")
                        .arg(branch, *BranchState::of(*model).tracking().upstream),
                    true);
    }
    SheetButtons* row = addButtons(stack);
    // Past this point the preview has a value, so the code below may read it. While loading, after
    // a failure or with nothing incoming, the row stays without the two operation buttons.
    if (!ready) return;
    // An unknown answer on conflicts counts as not clean, just like expected ones, so Return then
    // goes to the agent's button.
    const bool clean =
        preview->conflicts && preview->conflicts->isEmpty() && !SheetTexts::agentAtWork(*model);
    addRunAndAsk(
        row, QStringLiteral("Rebase"), QStringLiteral("Ask Agent to Rebase"),
        QStringLiteral("Type the request into the agent; you press Return to send it"), clean, working,
        [this] { rebase(); }, [this] { askAgent(); });
}

// `working` is set before the render so that both buttons come back disabled, and the check above
// it stops a second start. The sheet is not dismissed here: the dismiss action goes along to
// closeWhenGitEnds.
void RebaseSheet::rebase() {
    if (working) return;
    working = true;
    render();
    closeWhenGitEnds(
        *model, [&] { return BranchOperations::of(*model).rebase(target); }, dismissAction());
}

// Dismisses at once, as there is no git command to wait for. Passes on the expected conflicts, or
// no value when they are not known.
void RebaseSheet::askAgent() {
    BranchOperations::of(*model).askAgentToRebase(target, preview ? preview->conflicts : std::nullopt);
    dismiss();
}

} // namespace corvask
