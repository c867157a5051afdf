#include "app/views/commit/commit_detail.h"

#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/ui/alerts.h"
#include "app/ui/symbols.h"
#include "app/ui/token_label.h"
#include "app/ui/token_panel.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/commit_message.h"
#include "app/views/commit/comparison_detail.h"
#include "app/views/commit/detail_header_bar.h"
#include "app/views/sheets/new_worktree_sheet.h"

#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvask {

namespace {

// How long a picked commit's view may wait for its diff before it is drawn without it.
constexpr int paintHoldMs = 50;

// A page that holds one plugged-in view.
QWidget* slot(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    return page;
}

void plugInto(QWidget* page, QWidget* view) {
    QLayout* layout = page->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (view) layout->addWidget(view);
}

} // namespace

CommitDetail::CommitDetail(RepositoryState* model, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(HistoryModel::of(*model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);

    m_fileSlot = slot(m_stack);
    m_stashSlot = slot(m_stack);
    m_comparison = new ComparisonDetail(model, m_stack);

    m_commitView = new QWidget(m_stack);
    auto* commitLayout = new QVBoxLayout(m_commitView);
    commitLayout->setContentsMargins(0, 0, 0, 0);
    commitLayout->setSpacing(0);
    m_bar = new DetailHeaderBar(m_commitView);
    const QList<QLabel*> title =
        m_bar->addTitle({{QString(), Color::inkTertiary}, {QString(), Color::inkSecondary, true}});
    m_place = title.at(0);
    m_hash = title.at(1);
    m_bar->addSpace();
    m_review = m_bar->addButton(
        QStringLiteral("Review Changes Since"),
        QStringLiteral(
            "Show what changed after this commit, up to the working tree, in the review (\u21a9)"));
    m_checkOut = m_bar->addButton(QStringLiteral("Check Out\u2026"),
                                  QStringLiteral("Switch this worktree to the commit, detached"));
    m_more = new QToolButton(m_bar);
    m_more->setAutoRaise(true);
    m_more->setIcon(Symbols::icon(QStringLiteral("ellipsis"), Color::inkSecondary, m_more));
    m_more->setIconSize(QSize(16, 16));
    m_more->setAccessibleName(QStringLiteral("More commit actions"));
    m_more->setToolTip(QStringLiteral("More commit actions"));
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* menu = new QMenu(m_more);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillMenu(menu); });
    m_more->setMenu(menu);
    m_bar->addWidget(m_more);
    commitLayout->addWidget(m_bar);
    auto* divider = new TokenPanel(Color::hairline, 0, m_commitView);
    divider->setFixedHeight(1);
    commitLayout->addWidget(divider);
    m_diff = new CommitDiffView(m_history, m_commitView);
    commitLayout->addWidget(m_diff, 1);

    m_paintHold = new QTimer(this);
    m_paintHold->setSingleShot(true);
    m_paintHold->setInterval(paintHoldMs);
    connect(m_paintHold, &QTimer::timeout, this, &CommitDetail::releasePainting);

    m_placeholder = new TokenLabel({}, Color::inkTertiary, font(), m_stack);
    m_placeholder->setAlignment(Qt::AlignCenter);

    for (QWidget* page : {m_fileSlot, m_stashSlot, static_cast<QWidget*>(m_comparison), m_commitView,
                          static_cast<QWidget*>(m_placeholder)})
        m_stack->addWidget(page);

    connect(m_review, &QPushButton::clicked, this, [this] {
        if (m_commit && m_actions.reviewSinceCommit) m_actions.reviewSinceCommit(*m_commit);
    });
    connect(m_checkOut, &QPushButton::clicked, this, &CommitDetail::askToCheckOut);

    HistoryModel* history = m_history;
    for (auto changed : {&HistoryModel::fileChanged, &HistoryModel::selectedStashChanged,
                         &HistoryModel::comparisonEndsChanged, &HistoryModel::isLoadingChanged})
        connect(history, changed, this, &CommitDetail::choose);
    connect(history, &HistoryModel::selectedCommitChanged, this, &CommitDetail::showSelectedCommit);
    connect(history, &HistoryModel::diffChanged, this, &CommitDetail::showDiff);
    connect(history, &HistoryModel::isLoadingDiffChanged, this, [this] {
        showDiff();
        if (!m_history->isLoadingDiff()) releasePainting();
    });
    connect(history, &HistoryModel::scrollTargetChanged, this, &CommitDetail::followScrollTarget);
    for (auto changed :
         {&HistoryModel::scopeChanged, &HistoryModel::baseChanged, &HistoryModel::notInBaseChanged})
        connect(history, changed, this, &CommitDetail::updateTitle);
    m_diff->followCodeQuery();
    m_comparison->diffView()->followCodeQuery();
    showSelectedCommit();
    // What the history holds already is shown, and drawn, as it is.
    showDiff();
    releasePainting();
    // "New Worktree Here…" shows its sheet over the window while the commit is set.
    connect(this, &CommitDetail::newWorktreeChanged, this, [this] {
        if (!m_newWorktree || !m_model) return;
        QDialog* dialog = NewWorktreeSheet::dialog(m_model, *m_newWorktree, window());
        dialog->setWindowModality(Qt::WindowModal);
        connect(dialog, &QDialog::finished, this, [this, dialog] {
            dialog->deleteLater();
            setNewWorktree(std::nullopt);
        });
        dialog->open();
    });
}

CommitDetail::~CommitDetail() = default;

void CommitDetail::setActions(CommitActions actions) {
    m_actions = actions;
    m_comparison->setActions(actions);
    // The message holds the actions it was made with.
    if (m_message && m_diff->header() == m_message) m_diff->setHeader(nullptr);
    if (m_commit) showSelectedCommit();
}

void CommitDetail::setFileDetail(QWidget* view) {
    plugInto(m_fileSlot, view);
}

void CommitDetail::setStashDetail(QWidget* view) {
    plugInto(m_stashSlot, view);
}

void CommitDetail::showCommit(const QString& hash) {
    if (m_history) m_history->showCommit(hash);
}

QString CommitDetail::placeLabel(const Commit& commit, const HistoryModel& history) {
    if (history.scope() != HistoryModel::Scope::head() || !history.base()) return QStringLiteral("Commit");
    if (history.notInBase().contains(commit.hash)) return QStringLiteral("Not in ") + *history.base();
    return QStringLiteral("On ") + *history.base();
}

QString CommitDetail::checkOutTitle(const Commit& commit) {
    return QStringLiteral("Check out %1?").arg(commit.shortHash());
}

QString CommitDetail::checkOutMessage(const std::optional<QString>& branch) {
    return QStringLiteral(
               "This worktree leaves %1 and stands at the commit, detached from any branch. Changes you "
               "have not committed stay if git can keep them. An agent working here sees the files change.")
        .arg(branch.value_or(QStringLiteral("where it is")));
}

CommitDetail::Shown CommitDetail::shown() const {
    if (m_history->file()) return Shown::file;
    if (m_history->selectedStash()) return Shown::stash;
    if (m_history->comparisonEnds()) return Shown::comparison;
    if (m_history->selectedCommit()) return Shown::commit;
    return Shown::placeholder;
}

QString CommitDetail::title() const {
    return m_place->text() + m_hash->text();
}

QString CommitDetail::placeholderText() const {
    return m_placeholder->text();
}

void CommitDetail::choose() {
    m_placeholder->setText(m_history->isLoading() ? QString()
                                                  : QStringLiteral("Pick a commit from the list."));
    switch (shown()) {
    case Shown::file:
        m_stack->setCurrentWidget(m_fileSlot);
        break;
    case Shown::stash:
        m_stack->setCurrentWidget(m_stashSlot);
        break;
    case Shown::comparison:
        m_stack->setCurrentWidget(m_comparison);
        break;
    case Shown::commit:
        m_stack->setCurrentWidget(m_commitView);
        break;
    case Shown::placeholder:
        m_stack->setCurrentWidget(m_placeholder);
        break;
    }
}

void CommitDetail::showSelectedCommit() {
    const std::optional<Commit>& selected = m_history->selectedCommit();
    const bool another = selected && (!m_commit || m_commit->hash != selected->hash);
    const bool first = !m_commit;
    if (selected) {
        holdPainting();
        m_commit = selected;
        // The message shown is refilled; a new one only when the diff has let it go.
        if (m_message && m_diff->header() == m_message)
            m_message->setCommit(*selected);
        else {
            m_message = new CommitMessage(m_history, *selected, m_actions);
            m_diff->setHeader(m_message);
        }
        // The history empties the diff of another commit right after telling; its old files are not laid out.
        // The first commit shown may have come with its diff already read: that one is the commit's own.
        if (another && !first && !m_history->diff().isEmpty())
            m_diff->setFiles({}, true);
        else
            showDiff();
        updateTitle();
        // A newly picked commit opens at its message; the first one shown needs no jump.
        if (another && !first) m_diff->scrollToKey(QStringLiteral("top"), false);
    }
    choose();
}

void CommitDetail::showDiff() {
    if (!m_commit) return;
    const QList<FileDiff>& files = m_history->diff();
    // A diff that has come is shown whatever the loading flag still says. The files and the status
    // each rebuild every row: the side that leaves fewer rows goes first, and files already shown are
    // not set again, so a commit of 200,000 lines is laid out once.
    const auto showStatus = [&] {
        if (files.isEmpty() && m_history->isLoadingDiff())
            m_diff->setStatus(CommitDiffView::Status::loading);
        else if (files.isEmpty())
            m_diff->setStatus(CommitDiffView::Status::message,
                              QStringLiteral("This commit changes no files."));
        else
            m_diff->setStatus(CommitDiffView::Status::none);
    };
    const auto showFiles = [&] {
        if (m_diff->files() != files || files.isEmpty()) m_diff->setFiles(files, true);
    };
    if (files.isEmpty()) {
        showFiles();
        showStatus();
    } else {
        showStatus();
        showFiles();
    }
}

// Most diffs come within a few milliseconds: a picked commit is then drawn once, with its diff,
// rather than first with a spinner. Drawing meanwhile would also keep the GUI thread busy while
// the diff's git read waits for a core, often the GUI thread's own.
void CommitDetail::holdPainting() {
    if (m_diff->isHeld()) return;
    m_bar->setUpdatesEnabled(false);
    m_diff->setHeld(true);
    m_paintHold->start();
}

void CommitDetail::releasePainting() {
    m_paintHold->stop();
    m_bar->setUpdatesEnabled(true);
    m_diff->setHeld(false);
}

void CommitDetail::updateTitle() {
    if (!m_commit) return;
    m_place->setText(placeLabel(*m_commit, *m_history) + QStringLiteral(" \u00b7 "));
    m_hash->setText(m_commit->shortHash());
    // The place reads whole ("Not in main"), never cut to its first letters by the buttons: the title
    // keeps its width, and the pane stays wide enough for the title and the buttons side by side.
    const int place = m_place->fontMetrics().horizontalAdvance(m_place->text()) + 1;
    m_place->setMinimumWidth(place);
    m_place->parentWidget()->setMinimumWidth(place + m_hash->sizeHint().width());
    setMinimumWidth(std::max(minimumWidth(), m_bar->minimumSizeHint().width()));
}

void CommitDetail::followScrollTarget() {
    const std::optional<QString> target = m_history->scrollTarget();
    if (!target) return;
    CommitDiffView* view = shown() == Shown::comparison ? m_comparison->diffView() : m_diff;
    view->scrollToKey(*target, true);
    // Cleared whether or not a row has that key.
    m_history->setScrollTarget(std::nullopt);
}

void CommitDetail::askToCheckOut() {
    if (!m_commit || m_confirmation) return;
    const Commit commit = *m_commit;
    m_confirmsCheckOut = true;
    Q_EMIT confirmsCheckOutChanged();
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Question);
    preparePlainMessageBox(*box, checkOutTitle(commit),
                           checkOutMessage(m_model ? BranchState::of(*m_model).branch() : std::nullopt));
    QPushButton* checkOut = box->addButton(QStringLiteral("Check Out"), QMessageBox::AcceptRole);
    box->addButton(QMessageBox::Cancel);
    box->setDefaultButton(checkOut);
    connect(box, &QMessageBox::finished, this, [this, box, checkOut, commit] {
        if (box->clickedButton() == checkOut && m_actions.checkOutCommit) m_actions.checkOutCommit(commit);
        m_confirmsCheckOut = false;
        m_confirmation = nullptr;
        Q_EMIT confirmsCheckOutChanged();
        box->deleteLater();
    });
    m_confirmation = box;
    box->open();
}

void CommitDetail::newBranch() {
    if (!m_commit) return;
    m_history->setSheet(
        BranchSheet::newBranch(m_commit->hash, m_commit->shortHash() + QLatin1Char(' ') + m_commit->subject));
}

void CommitDetail::startNewWorktree() {
    setNewWorktree(m_commit);
}

void CommitDetail::setNewWorktree(const std::optional<Commit>& commit) {
    if (m_newWorktree == commit) return;
    m_newWorktree = commit;
    Q_EMIT newWorktreeChanged();
}

void CommitDetail::fillMenu(QMenu* menu) {
    menu->clear();
    if (!m_commit) return;
    const auto branch = [this] { newBranch(); };
    const auto worktree = [this] { startNewWorktree(); };
    if (m_menu) {
        m_menu(menu, *m_commit, branch, worktree);
        return;
    }
    menu->addAction(QStringLiteral("New Branch Here\u2026"), this, branch);
    menu->addAction(QStringLiteral("New Worktree Here\u2026"), this, worktree);
}

} // namespace corvask
