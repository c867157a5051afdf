/*
 * Asks before a cherry-pick or revert of one commit or a range, then runs it or hands it to an
 * agent. The static functions turn the operation and the selection into texts, choices and the
 * rule for whether it can run. load() fills in what has to be read, in steps: whether HEAD has the
 * commit, the preview, then the uncommitted files. build() lays the sheet out from whatever these
 * members hold at the time, so state is changed first and render() called after.
 */
#include "app/views/sheets/commit_operation_sheet.h"

#include "app/model/branch_state.h"
#include "app/model/git_pool.h"
#include "app/model/history_operations.h"
#include "app/model/worktree_operations.h"
#include "app/model/worktree_state.h"
#include "app/views/sheets/close_when_git_ends.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/file_box.h"
#include "app/views/sheets/sheet_buttons.h"
#include "app/views/sheets/sheet_texts.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

bool isCherryPick(CommitOperation operation) {
    return operation == CommitOperation::cherryPick;
}

QString verb(CommitOperation operation) {
    return isCherryPick(operation) ? QStringLiteral("cherry-pick") : QStringLiteral("revert");
}

QString capitalVerb(CommitOperation operation) {
    return isCherryPick(operation) ? QStringLiteral("Cherry-pick") : QStringLiteral("Revert");
}

// The commit whose presence on HEAD decides whether there is anything to do.
const Commit& tested(const CommitSelection& selection) {
    // A selection without a single commit has to be a range, since asRange() is not checked here.
    // For a range the newer end stands for all of it.
    return selection.commit() ? *selection.commit() : selection.asRange()->newer;
}

bool isSingleMerge(const CommitSelection& selection) {
    return selection.commit() && selection.commit()->isMerge();
}

QString quoted(const QString& subject) {
    return QStringLiteral("\u201c") + subject + QStringLiteral("\u201d");
}

} // namespace

CommitOperationSheet::CommitOperationSheet(RepositoryState* model, CommitOperation operation,
                                           CommitSelection selection, SheetDismiss dismiss, QWidget* parent)
    : OperationSheet(std::move(dismiss), parent), m_model(model), m_operation(operation),
      m_selection(std::move(selection)) {
    // The branch name appears in the title and the texts, so a switch of branch while the sheet is
    // open has to redraw them.
    connect(&BranchState::of(*model), &BranchState::branchChanged, this, &CommitOperationSheet::render);
    followAgents(model);
    // Rendered before loading, so the title and a spinner show while git is read. The model is
    // dereferenced above and must not be null.
    render();
    load();
}

// False for a single commit, even when that commit is a merge; only ranges are looked through.
bool CommitOperationSheet::rangeHasMerge(const CommitSelection& selection) {
    const CommitSelection::Range* range = selection.asRange();
    return range && std::any_of(range->commits.cbegin(), range->commits.cend(),
                                [](const Commit& commit) { return commit.isMerge(); });
}

// A cherry-pick needs a HEAD without the commit, a revert one that has it. With the commit on
// HEAD, a cherry-pick compares true with true and is refused, and a revert compares true with
// false and may run. While the answer is unknown nothing can run.
bool CommitOperationSheet::canRun(CommitOperation operation, const CommitSelection& selection,
                                  std::optional<bool> headHasIt) {
    return headHasIt && !rangeHasMerge(selection) && *headHasIt != isCherryPick(operation);
}

QString CommitOperationSheet::title(CommitOperation operation, const CommitSelection& selection,
                                    const QString& branch) {
    if (isCherryPick(operation))
        return QStringLiteral("Cherry-pick ") + selection.title() + QStringLiteral(" onto ") + branch +
               QLatin1Char('?');
    return QStringLiteral("Revert ") + selection.title() + QLatin1Char('?');
}

QString CommitOperationSheet::description(CommitOperation operation, const CommitSelection& selection,
                                          const QString& branch) {
    if (isSingleMerge(selection))
        return QStringLiteral("Adds a commit on ") + branch + QStringLiteral(" that undoes what ") +
               quoted(selection.commit()->subject) + QStringLiteral(" brought in. ") + branch +
               QStringLiteral(" keeps everything else, as it was before the merge.");
    if (isCherryPick(operation)) {
        if (selection.asRange())
            return QStringLiteral("Copies these commits onto ") + branch +
                   QStringLiteral(", oldest first, as new commits. Where they came from is left as it is.");
        return QStringLiteral("Copies ") + quoted(selection.commit()->subject) + QStringLiteral(" onto ") +
               branch + QStringLiteral(" as a new commit. Where it came from is left as it is.");
    }
    if (selection.asRange())
        return QStringLiteral("Undoes these commits on ") + branch +
               QStringLiteral(". They stay in the history, and so does the undoing.");
    return QStringLiteral("Adds a commit on ") + branch + QStringLiteral(" that undoes ") +
           quoted(selection.commit()->subject) +
           QStringLiteral(". The commit stays in the history, and so does the one that undoes it.");
}

// The text for when canRun() says no because of what HEAD has: the commit is there already for a
// cherry-pick, or missing for a revert.
QString CommitOperationSheet::nothingToDo(CommitOperation operation, const CommitSelection& selection,
                                          const QString& branch) {
    if (isCherryPick(operation))
        return branch + QStringLiteral(" already has ") + selection.title() + QLatin1Char('.');
    const CommitSelection::Range* range = selection.asRange();
    // A range can hold a single commit, which still takes "is not on".
    const bool several = range && range->commits.size() != 1;
    return selection.title() + (several ? QStringLiteral(" are not on ") : QStringLiteral(" is not on ")) +
           branch + QStringLiteral(", so there is nothing here to revert.");
}

// The choices in the order shown. One commit for all is offered only when a range is reverted; a
// single commit gets "Commit it" where a range gets "One commit each".
QList<std::pair<CommitOperationSheet::Landing, QString>>
CommitOperationSheet::landings(CommitOperation operation, const CommitSelection& selection) {
    QList<std::pair<Landing, QString>> offered;
    const bool range = selection.asRange() != nullptr;
    if (range && !isCherryPick(operation))
        offered.append({Landing::combined, QStringLiteral("One commit for all")});
    offered.append(
        {Landing::separately, range ? QStringLiteral("One commit each") : QStringLiteral("Commit it")});
    offered.append({Landing::uncommitted, QStringLiteral("Leave it uncommitted and open the review")});
    return offered;
}

// The lines that apply, top to bottom: the outlook for conflicts first, the agent warning last.
// Only the conflict line is there in every case.
QList<FactLine> CommitOperationSheet::facts(CommitOperation operation, const CommitSelection& selection,
                                            const CommitOperationPreview& preview, qsizetype uncommitted,
                                            bool agentAtWork) {
    QList<FactLine> lines;
    const QString op = verb(operation);
    // Three cases that must stay apart: no list means git could not tell, an empty list means no
    // conflicts, and a filled list names the files.
    if (!preview.conflicts)
        lines.append({QStringLiteral("questionmark.circle"),
                      QStringLiteral("git could not tell ahead of time whether it conflicts.")});
    else if (preview.conflicts->isEmpty())
        lines.append({QStringLiteral("checkmark"), QStringLiteral("git expects no conflicts.")});
    else
        lines.append({QStringLiteral("exclamationmark.triangle"),
                      SheetTexts::fileNames(*preview.conflicts) +
                          QStringLiteral(" changed since and will conflict. The ") + op +
                          QStringLiteral(" stops there, for you or an agent to settle."),
                      true});
    if (isSingleMerge(selection))
        lines.append(
            {QStringLiteral("exclamationmark.triangle"),
             QStringLiteral("If that branch is merged again later, these changes do not come back: git "
                            "counts them as merged already. Revert this revert to bring them back."),
             true});
    if (uncommitted > 0)
        lines.append(
            {QStringLiteral("doc"),
             (uncommitted == 1 ? QStringLiteral("1 uncommitted file stays as they are.")
                               : QStringLiteral("%1 uncommitted files stay as they are.").arg(uncommitted)) +
                 QStringLiteral(" If the ") + op +
                 QStringLiteral(" touches one, git stops before it starts.")});
    if (agentAtWork)
        lines.append({QStringLiteral("exclamationmark.triangle"), SheetTexts::agentWarning(), true});
    return lines;
}

// Only stores the choice. run() reads it when the operation starts, and build() hands it back to
// the choices so that a redraw keeps it.
void CommitOperationSheet::setLanding(Landing landing) {
    m_landing = landing;
}

// Reads in the background and fills the members one step at a time. The sheet can be closed during
// any of the waits, so each is followed by a check that it still exists before a member is
// touched.
QCoro::Task<> CommitOperationSheet::load() {
    QPointer<CommitOperationSheet> self(this);
    // Set before the first wait, so that it cannot overwrite a choice made by the user. A revert
    // of a range keeps the member's starting value, as the one case where all three landings are
    // offered.
    if (m_selection.commit() || isCherryPick(m_operation)) m_landing = Landing::separately;
    // Taken once, so the test against HEAD and the list of uncommitted files look at the same
    // worktree even if another is selected in between.
    const QString worktree = WorktreeState::of(*m_model).selectedPath();
    // The work on the pool gets its own repository and hash and so does not reach into the sheet
    // from another thread.
    auto testing = onGitPool(this, [repository = Repository(worktree), hash = tested(m_selection).hash] {
        return repository.isAncestor(hash, QStringLiteral("HEAD"));
    });
    const bool has = co_await testing;
    if (!self) co_return;
    m_headHasIt = has;
    QCoro::Task<std::optional<CommitOperationPreview>> previewing =
        HistoryOperations::of(*m_model).commitOperationPreview(m_operation, m_selection);
    std::optional<CommitOperationPreview> read = co_await previewing;
    if (!self) co_return;
    m_preview = std::move(read);
    // m_loaded is still false here, so the spinner stays, but the buttons to run or ask can
    // already appear: they depend on the test and the preview, not on the uncommitted files.
    render();
    QCoro::Task<QStringList> listing = WorktreeOperations::of(*m_model).uncommittedPaths(worktree);
    const QStringList paths = co_await listing;
    if (!self) co_return;
    m_uncommitted = paths;
    m_loaded = true;
    render();
}

void CommitOperationSheet::build(QVBoxLayout* stack) {
    const QString branch = SheetTexts::branch(BranchState::of(*m_model));
    addTitle(stack, title(m_operation, m_selection, branch));
    addText(stack, description(m_operation, m_selection, branch));
    // True once HEAD has been tested, the preview has been read and the operation can run. Without
    // it the sheet ends with its plain row of buttons, and m_preview must not be dereferenced
    // below.
    const bool offers = m_headHasIt && !rangeHasMerge(m_selection) &&
                        canRun(m_operation, m_selection, m_headHasIt) && m_preview;
    // The order of these cases matters. A range with a merge also fails canRun(), so it is named
    // first or it would be told there is nothing to do; a missing preview is handled before the
    // last case, which dereferences it.
    if (!m_loaded) {
        addSpinner(stack);
    } else if (rangeHasMerge(m_selection)) {
        addFact(stack, QStringLiteral("info.circle"),
                QStringLiteral(
                    "One of these is a merge commit. Revert or pick them one at a time from the list."));
    } else if (!canRun(m_operation, m_selection, m_headHasIt)) {
        addFact(stack, QStringLiteral("info.circle"), nothingToDo(m_operation, m_selection, branch));
    } else if (!m_preview) {
        addFact(stack, QStringLiteral("exclamationmark.triangle"),
                QStringLiteral("Could not read what the ") + verb(m_operation) +
                    QStringLiteral(" would change."),
                true);
    } else {
        // Lists up to six commits: a range of nine shows six and "and 3 more".
        if (const CommitSelection::Range* range = m_selection.asRange())
            stack->addWidget(new CommitColumn(QString(), range->commits, nullptr, 6));
        stack->addWidget(new FileBox(m_preview->files));
        addFacts(stack, facts(m_operation, m_selection, *m_preview, m_uncommitted.size(),
                              SheetTexts::agentAtWork(*m_model)));
        addChoices<Landing>(stack, landings(m_operation, m_selection), m_landing,
                            [this](Landing landing) { setLanding(landing); });
    }
    SheetButtons* row = addButtons(stack);
    if (!offers) return;
    // Quiet needs a known, empty list of conflicts and no agent at work; when git could not tell,
    // it is not quiet.
    const bool quiet =
        m_preview->conflicts && m_preview->conflicts->isEmpty() && !SheetTexts::agentAtWork(*m_model);
    addRunAndAsk(
        row, capitalVerb(m_operation), QStringLiteral("Ask Agent to ") + capitalVerb(m_operation),
        QStringLiteral("Type the request into the agent; you press Return to send it"), quiet, m_working,
        [this] { run(); }, [this] { askAgent(); });
}

void CommitOperationSheet::run() {
    // Keeps a second press from starting the operation again; m_working is set and shown before
    // the work begins.
    if (m_working) return;
    m_working = true;
    render();
    // Capturing by reference works because closeWhenGitEnds() calls the function before it
    // returns. The two flags come from the landing: separately gives true and false, combined true
    // and true, uncommitted false and false. Success is not asked for, so the sheet closes when
    // the git work ends, even if it failed.
    closeWhenGitEnds(
        *m_model,
        [&] {
            return HistoryOperations::of(*m_model).runCommitOperation(
                m_operation, m_selection, m_landing != Landing::uncommitted, m_landing == Landing::combined);
        },
        dismissAction());
}

// Passes on the conflicts if a preview was read, otherwise none, and closes the sheet at once. The
// chosen landing is not part of the request.
void CommitOperationSheet::askAgent() {
    HistoryOperations::of(*m_model).askAgentToApplyCommits(m_operation, m_selection,
                                                           m_preview ? m_preview->conflicts : std::nullopt);
    dismiss();
}

} // namespace corvask
