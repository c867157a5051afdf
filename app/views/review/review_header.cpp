/*
 * Shows what the diff compares, which round it starts from, and notices such as hidden whitespace,
 * an arrived round or a pending operation. Model signals lead to follow(), which rewrites the
 * pieces and ends in arrange(); a resize goes to arrange() directly. arrange() decides from the
 * bar's width whether the banner shares the line and whether the progress fits, and placeBanner()
 * carries out the first choice, changing the bar's height if needed. Clicks and menu items go to
 * ReviewOperations, and their effect returns through the same signals. Clearing rounds runs
 * through a flag in WindowPresentation, which confirmClear() turns into a dialog.
 */
#include "app/views/review/review_header.h"

#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/repository_pointer.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/ui/alerts.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/ui/tokens.h"
#include "app/views/review/operation_banner.h"
#include "app/views/review/reading_progress.h"
#include "app/views/review/text_button.h"
#include "app/views/sheets/sheet_buttons.h"
#include "kit/git/diff_scope.h"
#include "kit/git/file_changes.h"
#include "kit/review/review_record.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>

namespace corvask {

namespace {

// These three are given to the layout and also summed by hand in arrange(), so the fit is right
// only while both use the same values.
constexpr int padding = 12;
constexpr int spacing = 4;
constexpr int minimumSpacer = 12;
// Below a banner on a line of its own.
constexpr int wrappedFoot = 8;

// Opens a menu with its top left corner at the button's bottom left. popup() returns at once, so
// the menu has to delete itself on closing; callers pass a newly built one for each click.
void popUnder(QWidget* button, QMenu* menu) {
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace

// The model must not be null here, because the connections below dereference it. Later code goes
// through m_model and tests it first.
ReviewHeader::ReviewHeader(RepositoryState* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("reviewHeader"));
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(Font::style(TextStyle::callout));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(padding, 0, padding, 0);
    m_row->setSpacing(spacing);
    // The bar may be narrower than its pieces; the progress then leaves and the banner takes a line of
    // its own below, nothing squeezes.
    m_row->setSizeConstraint(QLayout::SetNoConstraint);

    m_compare = new TextButton({}, TextButton::Style::borderless, this);
    m_compare->setFont(Font::style(TextStyle::callout));
    m_compare->setPadding(4, 3);
    m_compare->setHelp(QStringLiteral("What the diff compares"));
    m_dot = new TokenLabel(QStringLiteral("·"), Color::inkTertiary, Font::style(TextStyle::callout), this);
    m_roundsLabel = new TextButton({}, TextButton::Style::borderless, this);
    m_roundsLabel->setFont(Font::style(TextStyle::callout));
    m_roundsLabel->setPadding(4, 3);
    m_roundsLabel->setHelp(QStringLiteral("Read everything, or only what changed after a round"));
    m_whitespace = new TextButton(QStringLiteral("Whitespace hidden"), TextButton::Style::pill, this);
    m_whitespace->setInk(Color::inkSecondary);
    m_whitespace->setFill(Color::chip);
    m_whitespace->setLeading(6);
    m_whitespace->setHelp(
        QStringLiteral("Changes that only touch whitespace are left out, and staging waits until "
                       "they are shown again. Click to show them."));
    m_arrival = new TextButton({}, TextButton::Style::pill, this);
    QFont strong = Font::style(TextStyle::caption);
    strong.setWeight(QFont::DemiBold);
    m_arrival->setFont(strong);
    m_arrival->setInk(Color::onNote);
    m_arrival->setFill(Color::note);
    m_arrival->setPadding(8, 2);
    m_arrival->setLeading(8);
    m_banner = new OperationBanner(model, this);
    // The box exists for the 8 pixels after the spinner: hiding the box removes the gap along with
    // the spinner.
    m_spinnerBox = new QWidget(this);
    auto* spinnerRow = new QHBoxLayout(m_spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 8, 0);
    m_spinner = new Spinner(12, m_spinnerBox);
    spinnerRow->addWidget(m_spinner);
    m_progress = new ReadingProgress(this);

    for (QWidget* child :
         std::initializer_list<QWidget*>{m_compare, m_dot, m_roundsLabel, m_whitespace, m_arrival, m_banner})
        m_row->addWidget(child, 0, Qt::AlignVCenter);
    // The expanding spacer pushes the spinner and the progress to the trailing edge, and its
    // minimum is the least gap that arrange() reserves.
    m_row->addSpacerItem(new QSpacerItem(minimumSpacer, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_row->addWidget(m_spinnerBox, 0, Qt::AlignVCenter);
    m_row->addWidget(m_progress, 0, Qt::AlignVCenter);

    // The menus are built at the click, so their check marks and lists show the state of that
    // moment and need no updating.
    connect(m_compare, &TextButton::clicked, this, [this] { popUnder(m_compare, compareMenu(this)); });
    connect(m_roundsLabel, &TextButton::clicked, this, [this] { popUnder(m_roundsLabel, roundsMenu(this)); });
    connect(m_whitespace, &TextButton::clicked, this, [this] {
        if (m_model) ReviewOperations::of(*m_model).setIgnoresWhitespace(false);
    });
    connect(m_arrival, &TextButton::clicked, this, [this] {
        if (m_model) ReviewOperations::of(*m_model).openReview();
    });

    // Every signal that can change a shown text, a visibility or a width leads to the same full
    // refresh, so no piece needs its own update path.
    for (auto changed : {&ChangesState::isLoadingChanged, &ChangesState::changesChanged})
        connect(&ChangesState::of(*model), changed, this, &ReviewHeader::follow);
    connect(&WorktreeState::of(*model), &WorktreeState::selectedPathChanged, this, &ReviewHeader::follow);
    connect(&BranchState::of(*model), &BranchState::defaultBaseChanged, this, &ReviewHeader::follow);
    for (auto changed : {&HistoryState::pendingOperationChanged, &HistoryState::rebaseProgressChanged})
        connect(&HistoryState::of(*model), changed, this, &ReviewHeader::follow);
    for (auto changed : {&ReviewState::recordChanged, &ReviewState::roundViewChanged,
                         &ReviewState::ignoresWhitespaceChanged})
        connect(&ReviewState::of(*model), changed, this, &ReviewHeader::follow);
    connect(WindowPresentation::of(*model), &WindowPresentation::confirmsClearRoundsChanged, this,
            &ReviewHeader::confirmClear);
    // Fills the pieces for the first time. The bar may not have its final width yet; resizeEvent()
    // repeats the arrangement when it does.
    follow();
}

// The branch case leaves the switch to use the base: "main" gives "Branch since main", and no
// known base gives "Branch since its base".
QString ReviewHeader::compareLabel(DiffScope scope, const std::optional<QString>& base) {
    switch (scope) {
    case DiffScope::uncommitted:
        return QStringLiteral("Uncommitted changes");
    case DiffScope::staged:
        return QStringLiteral("Staged changes");
    case DiffScope::branch:
        break;
    }
    return QStringLiteral("Branch since ") + base.value_or(QStringLiteral("its base"));
}

// A round is tried first, then a commit, and a view with neither is the whole diff. Round 3 gives
// "Since R3"; a commit gives "Since " and its hash as stored.
QString ReviewHeader::roundLabel(const RoundView& view) {
    if (const Round* round = view.round()) return QStringLiteral("Since R") + QString::number(round->number);
    if (const CommitSummary* commit = view.commit()) return QStringLiteral("Since ") + commit->hash;
    return QStringLiteral("All changes");
}

// The date is converted to local time before the clock time is taken, and the locale decides its
// format, so the same round can read 14:05 or 2:05 PM.
QString ReviewHeader::roundTitle(const Round& round) {
    return QStringLiteral("Since R") + QString::number(round.number) + QStringLiteral(" · ") + round.label +
           QStringLiteral(", ") + QLocale().toString(round.date.toLocalTime().time(), QLocale::ShortFormat);
}

// One round gives "Clear 1 Round"; other counts, zero included, take the plural.
QString ReviewHeader::clearTitle(qsizetype rounds) {
    return QStringLiteral("Clear ") + QString::number(rounds) +
           (rounds == 1 ? QStringLiteral(" Round") : QStringLiteral(" Rounds"));
}

// Builds the menu from the present state, and returns it empty if the model is gone. The actions
// capture a RepositoryPointer and test it when they run, because the menu stays open while other
// events are handled.
QMenu* ReviewHeader::compareMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    if (!m_model) return menu;
    RepositoryPointer owner = m_model;
    menu->addSection(QStringLiteral("Compare"));
    // An action group is exclusive by default, so checking one scope unchecks the others.
    auto* picker = new QActionGroup(menu);
    const std::pair<DiffScope, QString> rows[] = {
        {DiffScope::uncommitted, QStringLiteral("Uncommitted Changes")},
        {DiffScope::staged, QStringLiteral("Staged Changes")},
        {DiffScope::branch, QStringLiteral("Whole Branch")}};
    for (const auto& [scope, title] : rows) {
        // The scope is captured with an initializer because C++17 does not let a lambda capture a
        // structured binding by name.
        QAction* action = menu->addAction(title, menu, [owner, scope = scope] {
            if (owner) ReviewOperations::of(*owner).setScope(scope);
        });
        action->setCheckable(true);
        action->setChecked(ReviewState::of(*m_model).scope() == scope);
        picker->addAction(action);
    }
    menu->addSeparator();
    // Qt passes the new check state to the handler, so it can be stored directly. The setChecked()
    // below does not emit triggered and therefore does not write back to the model.
    QAction* hide = menu->addAction(QStringLiteral("Hide Whitespace Changes"), menu, [owner](bool checked) {
        if (owner) ReviewOperations::of(*owner).setIgnoresWhitespace(checked);
    });
    hide->setCheckable(true);
    hide->setChecked(ReviewState::of(*m_model).ignoresWhitespace());
    // A base matters to the branch comparison alone, so the submenu is left out for the other two
    // scopes.
    if (ReviewState::of(*m_model).scope() == DiffScope::branch) {
        QMenu* bases = menu->addMenu(QStringLiteral("Base Branch"));
        for (const QString& name : BranchState::of(*m_model).branches())
            bases->addAction(literalTitle(name), menu, [owner, name] {
                if (owner) ReviewOperations::of(*owner).setBaseBranch(name);
            });
    }
    return menu;
}

QMenu* ReviewHeader::roundsMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    if (!m_model) return menu;
    RepositoryPointer owner = m_model;
    menu->addAction(QStringLiteral("All Changes"), menu, [owner] {
        if (owner) ReviewOperations::of(*owner).setRoundView(RoundView::all());
    });
    const QList<Round> rounds = ReviewState::of(*m_model).rounds();
    // With no rounds, a disabled line takes the place of the list and explains how rounds come
    // about.
    if (rounds.isEmpty())
        menu->addAction(QStringLiteral("A round is recorded each time an agent finishes"))->setEnabled(false);
    // Walks the list from its end, so the last round comes first. Each action keeps its own copy
    // of the round, since the local list is gone by the time an item is picked.
    for (auto round = rounds.crbegin(); round != rounds.crend(); ++round)
        menu->addAction(literalTitle(roundTitle(*round)), menu, [owner, picked = *round] {
            if (owner) ReviewOperations::of(*owner).setRoundView(RoundView::since(picked));
        });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Record Round"), menu, [owner] {
        if (owner) ReviewOperations::of(*owner).recordRound();
    });
    // This just raises the request. The rounds are removed later, if the user agrees in the dialog
    // from confirmClear().
    QAction* clear = menu->addAction(QStringLiteral("Clear Rounds…"), menu, [owner] {
        if (owner) ReviewOperations::of(*owner).askToClearRounds();
    });
    clear->setEnabled(!rounds.isEmpty());
    return menu;
}

// Reads everything afresh and keeps nothing between calls, so it may run in any order and as often
// as the signals come. After a text change updateGeometry() tells the layout that the button's
// hint is out of date.
void ReviewHeader::follow() {
    if (!m_model) return;
    m_compare->setText(compareLabel(ReviewState::of(*m_model).scope(), ReviewState::of(*m_model).base()));
    m_compare->setAccessibleName(m_compare->text());
    m_compare->updateGeometry();
    m_roundsLabel->setText(roundLabel(ReviewState::of(*m_model).roundView()));
    m_roundsLabel->setAccessibleName(m_roundsLabel->text());
    m_roundsLabel->setInk(ReviewState::of(*m_model).roundView().isAll() ? Color::inkSecondary : Color::ink);
    m_roundsLabel->updateGeometry();
    m_whitespace->setVisible(ReviewState::of(*m_model).ignoresWhitespace());
    // An arrival is looked up for the selected worktree, which is why a change of selectedPath
    // also leads here. Without one the button is hidden and keeps its old text.
    const std::optional<RoundArrival> arrived =
        ReviewState::of(*m_model).record().arrival(WorktreeState::of(*m_model).selectedPath());
    m_arrival->setVisible(arrived.has_value());
    if (arrived) {
        m_arrival->setText(QStringLiteral("R") + QString::number(arrived->round.number) +
                           QStringLiteral(" arrived"));
        m_arrival->setAccessibleName(m_arrival->text());
        // The help depends on whether there is an earlier round to compare with: for R4 after R3
        // it is "Show what changed since round 3", and for a first round "Show all changes".
        m_arrival->setHelp(arrived->previous ? QStringLiteral("Show what changed since round ") +
                                                   QString::number(arrived->previous->number)
                                             : QStringLiteral("Show all changes"));
        m_arrival->updateGeometry();
    }
    m_spinnerBox->setVisible(ChangesState::of(*m_model).isLoading());
    int viewed = 0;
    // Counts over the current changes, so viewed cannot exceed the total passed below.
    for (const FileChanges& file : ChangesState::of(*m_model).changes())
        if (ReviewState::of(*m_model).isViewed(file)) ++viewed;
    m_progress->setCounts(viewed, int(ChangesState::of(*m_model).changes().size()));
    // Comes last because the visibilities and texts set above decide the widths it adds up.
    arrange();
}

// Places the banner first and gives the progress what is left. Say the pieces come to 293 pixels
// and the banner to 264. At width 600 the sum of 557 fits, so the banner stays in line and the
// remaining 39 are too few for the progress. At 500 the banner moves down, used stays 293, and the
// progress has 203 to fit into.
void ReviewHeader::arrange() {
    if (!m_model) return;
    // Everything but the banner and the progress, at its ideal width, and the spacer's least length.
    int used = 2 * padding + minimumSpacer;
    // isHidden() tells whether a piece was hidden on purpose. isVisible() would be false for all
    // of them until the window is shown, and the sum would come out too small.
    for (QWidget* child : std::initializer_list<QWidget*>{m_compare, m_dot, m_roundsLabel, m_whitespace,
                                                          m_arrival, m_spinnerBox})
        if (!child->isHidden()) used += child->sizeHint().width() + spacing;
    const bool pending = !m_banner->isHidden();
    // Measured with the leading padding wherever the banner is now, so the choice does not depend
    // on the previous one and cannot flip back and forth at one width.
    const int bannerWidth = m_banner->idealWidth(true) + spacing;
    const bool inLine = !pending || used + bannerWidth <= width();
    if (pending && inLine) used += bannerWidth;
    placeBanner(inLine);
    const bool fits = width() - used - spacing >= m_progress->sizeHint().width();
    m_progress->setVisible(!ChangesState::of(*m_model).changes().isEmpty() && fits);
}

// Moves the banner between the row and its own line. Both branches test whether it is in the
// layout already, so repeated calls neither insert it twice nor remove it twice. A changed height
// raises another resize and so another arrange(), which settles because the choice rests on the
// width.
void ReviewHeader::placeBanner(bool inLine) {
    const int bannerIndex = m_row->indexOf(m_banner);
    if (inLine) {
        if (bannerIndex < 0)
            m_row->insertWidget(m_row->indexOf(m_arrival) + 1, m_banner, 0, Qt::AlignVCenter);
        m_banner->setLeading(true);
        m_row->setContentsMargins(padding, 0, padding, 0);
        setFixedHeight(barHeight);
        return;
    }
    // A line of its own under the menus, as wide as the bar, wrapping its pieces when even that is
    // too narrow.
    if (bannerIndex >= 0) m_row->removeWidget(m_banner);
    // Outside the layout the banner remains a child of the bar, but its geometry has to be set by
    // hand. The padding goes first, as it affects the height asked for below.
    m_banner->setLeading(false);
    const int width = std::max(0, this->width() - 2 * padding);
    const int height = m_banner->heightForWidth(width);
    // The bottom margin equals the added height, so the row above keeps exactly barHeight. A
    // banner 40 high gives a margin of 48 and a bar of barHeight + 48.
    m_row->setContentsMargins(padding, 0, padding, height + wrappedFoot);
    setFixedHeight(barHeight + height + wrappedFoot);
    m_banner->setGeometry(padding, barHeight, width, height);
}

// Read from the layout itself, so no separate flag has to be kept in step with placeBanner().
bool ReviewHeader::bannerHasOwnLine() const {
    return !m_banner->isHidden() && m_row->indexOf(m_banner) < 0;
}

void ReviewHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange();
}

// The call is queued so the dialog opens from the event loop, after the show has finished. If
// nothing was asked, confirmClear() returns without opening one.
void ReviewHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The Review menu may have asked while this bar was off screen.
    QMetaObject::invokeMethod(this, &ReviewHeader::confirmClear, Qt::QueuedConnection);
}

// setFixedHeight() sets the minimum height too, so this includes the banner's own line when there
// is one.
QSize ReviewHeader::sizeHint() const {
    return {QWidget::sizeHint().width(), minimumHeight()};
}

// Zero width lets the surrounding layout shrink the bar below the sum of its pieces, which is the
// case arrange() handles.
QSize ReviewHeader::minimumSizeHint() const {
    return {0, minimumHeight()};
}

// Brings the dialog in line with the flag. A lowered flag closes an open dialog; a raised one
// opens a dialog unless one is up or the bar is not visible, in which case showEvent() asks again.
void ReviewHeader::confirmClear() {
    if (!m_model) return;
    if (!WindowPresentation::of(*m_model)->confirmsClearRounds()) {
        if (m_confirmation) m_confirmation->close();
        return;
    }
    if (m_confirmation || !isVisible()) return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    preparePlainMessageBox(
        *box, QStringLiteral("Clear the rounds of this worktree?"),
        QStringLiteral(
            "The diff goes back to all changes, and the next round is R1. This cannot be undone."));
    QPushButton* clear =
        box->addButton(clearTitle(ReviewState::of(*m_model).rounds().size()), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Return picks Cancel, so the rounds are not lost to a stray key press.
    box->setDefaultButton(QMessageBox::Cancel);
    RepositoryPointer owner = m_model;
    // The clicked button is read before the flag is lowered, since the flag's signal can lead back
    // into confirmClear(), which closes the dialog. The flag is lowered whatever the answer, so a
    // later request counts as a change again; rounds are cleared just for the one button.
    connect(box, &QMessageBox::finished, this, [owner, box, clear] {
        const bool cleared = box->clickedButton() == clear;
        if (!owner) return;
        WindowPresentation::of(*owner)->setConfirmsClearRounds(false);
        if (cleared) ReviewOperations::of(*owner).clearRounds();
    });
    m_confirmation = box;
    // open() does not block, so the answer arrives through the handler above.
    box->open();
}

// Paints the background across the whole bar, including the strip under a wrapped banner.
void ReviewHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Tokens::color(Color::canvas, this));
}

} // namespace corvask
