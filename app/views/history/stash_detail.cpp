/*
 * Builds the stash column once in the constructor and refills it from the history model through
 * two slots. showStash copies the selected stash, fills the ref, message, origin line and warning,
 * then calls showContents, which turns the stash's files into diffs or puts a status in their
 * place. Selection changes, branch changes and the minute tick run showStash; changes to the
 * contents or to their failed flag run showContents alone. Apply, Pop and the menu work on the
 * copy that showStash took last.
 */
#include "app/views/history/stash_detail.h"

#include "app/model/branch_operations.h"
#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"
#include "app/ui/token_panel.h"
#include "app/views/branches/branch_menus.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/detail_header_bar.h"
#include "kit/history/relative_time.h"

#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

// The summary over the diffs; the diff view sizes it by its height for the width.
class StashSummary : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    // Fills the whole widget, looking the colour up at each paint so that a repaint picks up its
    // current value.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Tokens::color(Color::canvas, this));
    }
};

TokenLabel* wrapping(const QString& text, Color color, const QFont& font, QWidget* parent) {
    auto* label = new TokenLabel(text, color, font, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

StashDetail::StashDetail(RepositoryState& model, HistoryModel& history, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history) {
    setObjectName(QStringLiteral("stashDetail"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new DetailHeaderBar(this);
    // The title has two parts, a fixed prefix and an empty one. at(1) keeps the label of the
    // second, which showStash later fills with the ref; reordering the parts would make it
    // overwrite the prefix.
    m_ref =
        m_bar->addTitle({{tr("Stash \u00b7 "), Color::inkTertiary}, {QString(), Color::inkSecondary, true}})
            .at(1);
    m_bar->addSpace();
    m_apply = m_bar->addButton(tr("Apply"), tr("Put these changes in this worktree and keep the stash"));
    m_pop = m_bar->addButton(tr("Pop"),
                             tr("Put these changes in this worktree and drop the stash once they apply"));
    m_more = new QToolButton(m_bar);
    m_more->setAutoRaise(true);
    m_more->setIcon(Symbols::icon(QStringLiteral("ellipsis"), Color::inkSecondary, m_more));
    m_more->setIconSize(QSize(16, 16));
    m_more->setAccessibleName(tr("More stash actions"));
    m_more->setToolTip(tr("More stash actions"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_more);
    // Refilled at each opening so the entries belong to the stash shown now. Without the clear
    // they would pile up, and with no stash the menu stays empty.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        if (m_stash) BranchMenus::fillStashSheets(*menu, m_history, *m_stash);
    });
    m_more->setMenu(menu);
    m_bar->addWidget(m_more);
    layout->addWidget(m_bar);
    auto* divider = new TokenPanel(Color::hairline, 0, this);
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    m_diff = new CommitDiffView(&history, this);
    m_diff->followCodeQuery();
    auto* summary = new StashSummary;
    auto* block = new QVBoxLayout(summary);
    block->setContentsMargins(16, 16, 16, 16);
    block->setSpacing(8);
    QFont title = font();
    title.setPixelSize(16);
    title.setWeight(QFont::DemiBold);
    m_message = wrapping({}, Color::ink, title, summary);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    block->addWidget(m_message);
    m_madeOn = wrapping({}, Color::inkTertiary, Font::style(TextStyle::caption), summary);
    block->addWidget(m_madeOn);
    m_warningBox = new TokenPanel(Color::warningFill, 7, summary);
    auto* boxLayout = new QVBoxLayout(m_warningBox);
    boxLayout->setContentsMargins(10, 7, 10, 7);
    m_warning = wrapping({}, Color::ink, Font::style(TextStyle::callout), m_warningBox);
    boxLayout->addWidget(m_warning);
    block->addWidget(m_warningBox);
    m_diff->setHeader(summary);
    layout->addWidget(m_diff, 1);

    connect(m_apply, &QPushButton::clicked, this, [this] { apply(false); });
    connect(m_pop, &QPushButton::clicked, this, [this] { apply(true); });
    connect(&history, &HistoryModel::selectedStashChanged, this, &StashDetail::showStash);
    connect(&BranchState::of(model), &BranchState::branchChanged, this, &StashDetail::showStash);
    // The origin line holds a relative date, which goes stale unless it is written again as time
    // passes.
    connect(&MinuteTicker::shared(), &MinuteTicker::ticked, this, &StashDetail::showStash);
    connect(&history, &HistoryModel::stashContentsChanged, this, &StashDetail::showContents);
    connect(&history, &HistoryModel::stashContentsFailedChanged, this, &StashDetail::showContents);
    // The signals report later changes only, so a stash selected before this view existed is
    // filled in here. It comes last because showStash uses the labels, the warning box and the
    // diff view made above.
    showStash();
}

// Both places are filled by one arg call, so a branch name that itself contains %2 stays as it is;
// chained calls would replace it.
QString StashDetail::madeOnText(const Stash& stash, const QDateTime& now) {
    return tr("Made on %1 \u00b7 %2")
        .arg(stash.branch.value_or(tr("a detached HEAD")), RelativeTime::string(stash.date, now, QLocale()));
}

QString StashDetail::warningText(const Stash& stash, const std::optional<QString>& current) {
    // A missing current branch never equals a named one, so a stash from main still warns on a
    // detached HEAD, and the text then says "this worktree" in place of a branch.
    if (!stash.branch || stash.branch == current) return {};
    return tr("Made on %1. Applying it here puts those changes on %2; git stops at any file both changed.")
        .arg(*stash.branch, current.value_or(tr("this worktree")));
}

QString StashDetail::title() const {
    return tr("Stash \u00b7 ") + m_ref->text();
}

// Asks isHidden, which reports the box's own flag, so the answer is right even while the window
// around it is not shown.
QString StashDetail::warning() const {
    return m_warningBox->isHidden() ? QString() : m_warning->text();
}

void StashDetail::showStash() {
    // Worked out before m_stash is overwritten, as it compares the old stash with the new. The
    // hash is used because a stash's place in git's list shifts when others are dropped.
    const bool another =
        m_history.selectedStash() && (!m_stash || m_stash->hash != m_history.selectedStash()->hash);
    m_stash = m_history.selectedStash();
    // With nothing selected the labels keep their last text, but m_stash is now empty, so Apply,
    // Pop and the menu have nothing to act on.
    if (!m_stash) return;
    m_ref->setText(m_stash->ref());
    m_message->setText(m_stash->message);
    m_madeOn->setText(madeOnText(*m_stash, MinuteTicker::shared().now()));
    const QString warning = warningText(*m_stash, BranchState::of(m_model).branch());
    m_warning->setText(warning);
    m_warningBox->setHidden(warning.isEmpty());
    showContents();
    // Done after the new contents are set, and only for a different stash, so a minute tick or
    // branch change does not ask for a jump to the top.
    if (another) m_diff->scrollToKey(QStringLiteral("top"), false);
}

void StashDetail::showContents() {
    const std::optional<StashContents>& contents = m_history.stashContents();
    // Failure is tested before missing contents; the other way round, a failed read without
    // contents would show as loading for ever.
    if (m_history.stashContentsFailed()) {
        m_diff->setFiles({}, false);
        m_diff->setSectionTitles({});
        m_diff->setStatus(CommitDiffView::Status::message, tr("Could not read this stash's changes."));
        return;
    }
    if (!contents) {
        // The files and titles are emptied as well, so the previous stash's diffs do not stay
        // under the loading status.
        m_diff->setFiles({}, false);
        m_diff->setSectionTitles({});
        m_diff->setStatus(CommitDiffView::Status::loading);
        return;
    }
    // Each title is keyed by the index of its group's first file in the joined list below. Three
    // changes and two untracked files give titles at 0 and 3; with no changes, "Untracked files"
    // sits at 0. An empty group gets no title, so the two keys cannot collide.
    QMap<int, QString> titles;
    if (!contents->changes.isEmpty()) titles.insert(0, tr("Changes"));
    if (!contents->untracked.isEmpty()) titles.insert(int(contents->changes.size()), tr("Untracked files"));
    m_diff->setSectionTitles(titles);
    m_diff->setFiles(contents->changes + contents->untracked, false);
    if (titles.isEmpty())
        m_diff->setStatus(CommitDiffView::Status::message, tr("This stash holds no changes."));
    else
        m_diff->setStatus(CommitDiffView::Status::none);
}

void StashDetail::apply(bool pop) {
    // The buttons are not disabled when the selection goes away, so a click can arrive without a
    // stash.
    if (!m_stash) return;
    // The model shows the outcome; nothing waits here.
    QCoro::Task<> applying = BranchOperations::of(m_model).applyStash(*m_stash, pop);
}

} // namespace corvask
