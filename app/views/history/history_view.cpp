#include "app/views/history/history_view.h"

#include "app/model/history_model.h"
#include "app/model/preferences.h"
#include "app/ui/hairline_splitter.h"
#include "app/views/branches/branches_column.h"
#include "app/views/commit/commit_detail.h"
#include "app/views/history/commit_menu.h"
#include "app/views/history/file_detail.h"
#include "app/views/history/history_log.h"
#include "app/views/history/stash_detail.h"
#include "app/views/sheets/branch_sheet_presenter.h"

#include <QMenu>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int detailMinimum = 380;
constexpr int detailIdeal = 560;
constexpr int logIdeal = 340;
// The log takes the pane's room before the detail grows, up to the width where its subjects read
// whole beside a wide graph.
constexpr int logPreferred = 440;

} // namespace

HistoryView::HistoryView(RepositoryState& model, QWidget* parent)
    : QWidget(parent), m_model(model),
      m_sheets(new BranchSheetPresenter(model, *HistoryModel::of(model), this)) {
    setObjectName(QStringLiteral("historyView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void HistoryView::setVisible(bool visible) {
    // Built while still hidden, so that the columns show with the pane, not a pass after it.
    if (visible) built();
    QWidget::setVisible(visible);
}

// Lets the const accessors build on demand, hence the const_cast. m_split doubles as the built
// flag: buildColumns sets it first, so a call that comes back here during the build does not start
// a second one.
HistoryView& HistoryView::built() const {
    auto* self = const_cast<HistoryView*>(this);
    if (!m_split) self->buildColumns();
    return *self;
}

BranchesColumn* HistoryView::branches() const {
    return built().m_branches;
}

HistoryLog* HistoryView::log() const {
    return built().m_log;
}

QWidget* HistoryView::detail() const {
    return built().m_detail;
}

void HistoryView::buildColumns() {
    m_split = new HairlineSplitter(Qt::Horizontal, this);
    m_branches = new BranchesColumn(m_model, *HistoryModel::of(m_model));
    m_log = new HistoryLog(m_model, *HistoryModel::of(m_model));
    // setDetail replaces the widget at index 2 and deletes m_detail, so both must exist before its
    // first call.
    m_detail = new QWidget;
    m_detail->setMinimumWidth(detailMinimum);
    m_split->addWidget(m_branches);
    m_split->addWidget(m_log);
    m_split->addWidget(m_detail);
    // Only the detail stretches, so the splitter gives it the extra room when the pane grows;
    // resizeEvent then hands part of that to the log.
    m_split->setStretchFactor(0, 0);
    m_split->setStretchFactor(1, 0);
    m_split->setStretchFactor(2, 1);
    m_split->setSizes({BranchesColumn::idealWidth, logIdeal, detailIdeal});
    layout()->addWidget(m_split);

    connect(&Preferences::shared(), &Preferences::historyShowsBranchesChanged, this,
            [this] { showBranches(Preferences::shared().historyShowsBranches()); });
    showBranches(Preferences::shared().historyShowsBranches());
    setDetail(makeDetail());
    // Comes last, since it collects the widgets already inside the pane, the detail's included.
    keepTabOrder();
}

void HistoryView::keepTabOrder() {
    // Widgets made late join the window's tab order at its end: the columns' go back after the
    // widget before the pane, where the tab key met them when they were made with it.
    const auto takesTab = [](const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) != 0; };
    // Walks backwards to the nearest widget outside the pane that takes the tab key. The chain is
    // circular, so arriving back at the pane means there is none and the order stays as it is.
    QWidget* previous = nullptr;
    for (QWidget* widget = previousInFocusChain(); widget != this && !previous;
         widget = widget->previousInFocusChain())
        if (takesTab(widget) && !isAncestorOf(widget)) previous = widget;
    if (!previous) return;
    QList<QWidget*> columns;
    // Collected in full before any change, because setTabOrder relinks the very chain this loop
    // follows.
    for (QWidget* widget = nextInFocusChain(); widget != this; widget = widget->nextInFocusChain())
        if (takesTab(widget) && isAncestorOf(widget)) columns.append(widget);
    // Each widget goes after the one before it, which keeps their relative order: with P before
    // the pane and columns A and B, the calls are (P, A) and (A, B).
    for (QWidget* widget : std::as_const(columns)) {
        QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

CommitDetail* HistoryView::makeDetail() {
    HistoryModel& history = *HistoryModel::of(m_model);
    auto* detail = new CommitDetail(&m_model);
    const CommitActions actions = CommitActions::of(&m_model);
    detail->setActions(actions);
    RepositoryState* model = &m_model;
    detail->setCommitMenu([model, actions](QMenu* menu, const Commit& commit, std::function<void()> newBranch,
                                           std::function<void()> newWorktree) {
        CommitMenu(model, commit, actions, std::move(newBranch), std::move(newWorktree)).addTo(menu);
    });
    detail->setStashDetail(new StashDetail(m_model, history));
    // A file's history gets a fresh view per path; none while the log shows commits.
    const auto showFile = [this, detail, &history] {
        const std::optional<QString>& file = history.file();
        detail->setFileDetail(file ? new FileDetail(m_model, history, *file) : nullptr);
    };
    // The detail is the connection's context, so the connection ends when setDetail deletes it and
    // the lambda cannot reach a dead widget.
    connect(&history, &HistoryModel::fileChanged, detail, showFile);
    // A file may have been chosen before the columns were built, and the signal only tells of
    // later changes.
    showFile();
    return detail;
}

void HistoryView::setDetail(QWidget* detail) {
    detail->setMinimumWidth(qMax(detail->minimumWidth(), detailMinimum));
    // The splitter gives up the replaced widget and leaves it without a parent, so it has to be
    // deleted here.
    m_split->replaceWidget(2, detail);
    delete m_detail;
    m_detail = detail;
    // The stretch factor lives in the widget's own size policy, so the new widget needs it set
    // again.
    m_split->setStretchFactor(2, 1);
}

void HistoryView::showBranches(bool shows) {
    m_branches->setVisible(shows);
    updateGeometry();
}

void HistoryView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_split) return;
    QList<int> sizes = m_split->sizes();
    if (sizes.size() != 3) return;
    // What the log could have if the detail shrank to its least. With a log of 340, a detail of
    // 560 and a least detail of 380, room is 520; the clamp cuts that to 440, and the detail keeps
    // 460.
    const int room = sizes.at(1) + sizes.at(2) - std::max(detailMinimum, m_detail->minimumWidth());
    const int log = std::clamp(room, m_log->minimumWidth(), std::min(logPreferred, m_log->maximumWidth()));
    // The log only grows here, so one the user has dragged wider is left alone.
    if (log <= sizes.at(1)) return;
    sizes[2] -= log - sizes.at(1);
    sizes[1] = log;
    m_split->setSizes(sizes);
}

bool HistoryView::showsBranches() const {
    // isVisibleTo ignores whether the pane itself is shown, so the answer also holds while the
    // pane is hidden.
    return m_branches ? m_branches->isVisibleTo(this) : Preferences::shared().historyShowsBranches();
}

int HistoryView::preferredWidth() const {
    if (!m_split) return sizeHint().width();
    // A hidden branches column counts for neither its width nor its handle; the sum is then 440,
    // one handle and the detail's least width.
    const int branches =
        showsBranches() ? std::max(m_branches->width(), BranchesColumn::minimumWidth) + m_split->handleWidth()
                        : 0;
    return branches + logPreferred + m_split->handleWidth() +
           std::max(detailMinimum, m_detail->minimumWidth());
}

QSize HistoryView::minimumSizeHint() const {
    // What the shown columns need at their least, and never less than the pane's own least.
    int columns = 0;
    for (const QWidget* column :
         {static_cast<QWidget*>(m_branches), static_cast<QWidget*>(m_log), m_detail}) {
        // Before the build all three pointers are null, so the sum stays 0 and the fixed least
        // width below decides.
        if (!column || !column->isVisibleTo(this)) continue;
        if (columns > 0) columns += m_split->handleWidth();
        columns += std::max(column->minimumWidth(), column->minimumSizeHint().width());
    }
    return {std::max(showsBranches() ? 860 : 670, columns), 300};
}

QSize HistoryView::sizeHint() const {
    return {showsBranches() ? 1140 : 900, 600};
}

} // namespace corvask
