/*
 * Shows the merge, rebase, revert or cherry-pick the repository is in the middle of, with buttons
 * to go on or give up. The buttons only ask HistoryOperations; nothing is updated at the click.
 * Each change in the history, the working changes or the running operation leads to follow, which
 * reads the whole state again and sets every piece, so the order in which the signals arrive does
 * not matter. The header around it uses setLeading and idealWidth to fit the banner in.
 */
#include "app/views/review/operation_banner.h"

#include "app/model/changes_state.h"
#include "app/model/history_operations.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/ui/flow_layout.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/token_label.h"
#include "app/views/review/text_button.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_progress.h"

#include <QPushButton>

namespace corvask {

namespace {

QFont semibold(TextStyle style) {
    QFont font = Font::style(style);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

OperationBanner::OperationBanner(RepositoryState* model, QWidget* parent) : QWidget(parent), model(model) {
    setObjectName(QStringLiteral("operationBanner"));
    // One line at its ideal width; where the header cannot give it that, it wraps between its pieces
    // and never cuts one.
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    flow = new FlowLayout(this, 6, 4);
    flow->setContentsMargins(leadingPadding, 0, 0, 0);

    // The labels and the abort button start empty; the call to follow at the end of the
    // constructor gives them their first texts.
    state = new TokenLabel({}, Color::warning, semibold(TextStyle::caption), this);
    stoppedAt = new TokenLabel({}, Color::inkTertiary, Font::codeSmall(), this);
    continueButton = new QPushButton(QStringLiteral("Continue"), this);
    continueButton->setFont(Font::style(TextStyle::caption));
    continueButton->setToolTip(
        plainToolTip(QStringLiteral("Go on once the conflicts are resolved and staged")));
    skip = new TextButton(QStringLiteral("Skip Commit"), TextButton::Style::borderless, this);
    skip->setHelp(QStringLiteral("Drop the commit the rebase stopped at and go on"));
    conflicts = new TokenLabel({}, Color::inkTertiary, Font::style(TextStyle::caption), this);
    abort = new TextButton({}, TextButton::Style::borderless, this);
    for (QWidget* child :
         std::initializer_list<QWidget*>{state, stoppedAt, continueButton, skip, conflicts, abort})
        flow->addWidget(child);

    // The buttons are off while an operation runs: a second Skip Commit would drop a commit unseen.
    connect(continueButton, &QPushButton::clicked, this, [this] {
        // The constructor's parameter has the same name and is not captured, so the member is
        // named through this. It is tested at each click.
        if (this->model) HistoryOperations::of(*this->model).continueRebase();
    });
    connect(skip, &TextButton::clicked, this, [this] {
        if (this->model) HistoryOperations::of(*this->model).skipRebaseCommit();
    });
    connect(abort, &TextButton::clicked, this, [this] {
        if (this->model) HistoryOperations::of(*this->model).abortOperation();
    });
    // The model must not be null here, although follow copes with a null member later.
    for (auto changed : {&HistoryState::pendingOperationChanged, &HistoryState::rebaseProgressChanged})
        connect(&HistoryState::of(*model), changed, this, &OperationBanner::follow);
    connect(&ChangesState::of(*model), &ChangesState::changesChanged, this, &OperationBanner::follow);
    connect(&OperationStatus::of(*model), &OperationStatus::operationChanged, this, &OperationBanner::follow);
    // An operation may already be pending when the banner is made, and no signal would announce
    // it.
    follow();
}

OperationBanner::Texts OperationBanner::texts(const PendingOperation& operation) {
    switch (operation.kind()) {
    case PendingOperation::Kind::merge:
        return {QStringLiteral("Merging"), QStringLiteral("Abort Merge"), QStringLiteral("merge")};
    case PendingOperation::Kind::rebase:
        return {QStringLiteral("Rebasing"), QStringLiteral("Abort Rebase"), QStringLiteral("rebase")};
    // A pending commit operation is told apart below: a revert has its own texts, and anything
    // else reads as a cherry-pick.
    case PendingOperation::Kind::commit:
        break;
    }
    if (operation.commitOperation() == CommitOperation::revert)
        return {QStringLiteral("Reverting"), QStringLiteral("Abort Revert"), QStringLiteral("revert")};
    return {QStringLiteral("Cherry-picking"), QStringLiteral("Abort Cherry-pick"),
            QStringLiteral("cherry-pick")};
}

// Step 3 of 7 reads "Rebasing 3 of 7", in place of the plain "Rebasing".
QString OperationBanner::stepText(const RebaseProgress& progress) {
    return QStringLiteral("Rebasing ") + QString::number(progress.step) + QStringLiteral(" of ") +
           QString::number(progress.total);
}

// No conflicts give an empty text, which follow takes as the sign to hide the label. One gives "1
// conflict left", three give "3 conflicts left".
QString OperationBanner::conflictsText(qsizetype count) {
    if (count < 1) return {};
    return QString::number(count) +
           (count == 1 ? QStringLiteral(" conflict left") : QStringLiteral(" conflicts left"));
}

// The noun comes from texts, so a merge gives "Abandon the merge and put the branch back as it
// was".
QString OperationBanner::abortHelp(const QString& noun) {
    return QStringLiteral("Abandon the ") + noun + QStringLiteral(" and put the branch back as it was");
}

// Sets the banner from the present state and can be called at any time. Without a model or a
// pending operation the banner hides and the old texts stay in place unseen.
void OperationBanner::follow() {
    const std::optional<PendingOperation> pending =
        model ? HistoryState::of(*model).pendingOperation() : std::nullopt;
    setVisible(pending.has_value());
    // Beyond this point the model is known to exist, since a null one yields no pending operation.
    if (!pending) return;
    const Texts shown = texts(*pending);
    const std::optional<RebaseProgress>& progress = HistoryState::of(*model).rebaseProgress();
    // Progress counts only for a rebase. A rebase without it shows the plain label and no Continue
    // or Skip Commit, just the way to abort.
    const bool stepping = pending->kind() == PendingOperation::Kind::rebase && progress;
    state->setText(stepping ? stepText(*progress) : shown.label);
    // The first seven characters are enough to recognise the commit: "3f9c2ab81d" shows as
    // "3f9c2ab". Outside a stopped rebase the text is empty and the label hides.
    stoppedAt->setText(stepping && progress->stoppedAt ? progress->stoppedAt->left(7) : QString());
    stoppedAt->setVisible(!stoppedAt->text().isEmpty());
    continueButton->setVisible(stepping);
    skip->setVisible(stepping);
    conflicts->setText(conflictsText(ChangesState::of(*model).conflictCount()));
    conflicts->setVisible(!conflicts->text().isEmpty());
    abort->setText(shown.abortTitle);
    abort->setAccessibleName(shown.abortTitle);
    abort->setHelp(abortHelp(shown.noun));
    abort->updateGeometry();
    // Read anew on each call, so the buttons come back on when operationChanged reports that the
    // operation has ended. Hidden ones are set too and are right when they next show.
    const bool idle = !OperationStatus::of(*model).operation();
    for (QWidget* button : std::initializer_list<QWidget*>{continueButton, skip, abort})
        button->setEnabled(idle);
    // Comes last, as the banner's size follows from the texts and the pieces shown above.
    adjustSize();
}

// Adds or drops the space before the first piece. An unchanged margin returns early and spares the
// header a new layout.
void OperationBanner::setLeading(bool leading) {
    const int left = leading ? leadingPadding : 0;
    if (flow->contentsMargins().left() == left) return;
    flow->setContentsMargins(left, 0, 0, 0);
    updateGeometry();
}

// Takes out the margin now in force and adds the one asked about, so the answer is the same
// whichever way the banner is set. With a padding of 10 and a hint of 300 that includes it, the
// result is 300 with the padding and 290 without.
int OperationBanner::idealWidth(bool leading) const {
    return flow->sizeHint().width() - flow->contentsMargins().left() + (leading ? leadingPadding : 0);
}

// Lists the texts in the order the pieces were added to the layout. It asks isHidden rather than
// isVisible, so a piece counts even while the window around the banner is not on screen.
QStringList OperationBanner::shownTexts() const {
    QStringList shown;
    if (isHidden()) return shown;
    shown.append(state->text());
    if (!stoppedAt->isHidden()) shown.append(stoppedAt->text());
    if (!continueButton->isHidden()) shown.append(continueButton->text());
    if (!skip->isHidden()) shown.append(skip->text());
    if (!conflicts->isHidden()) shown.append(conflicts->text());
    shown.append(abort->text());
    return shown;
}

} // namespace corvask
