#include "app/views/sheets/reflog_sheet.h"

#include "app/model/history_model.h"
#include "app/model/repository_model.h"
#include "app/ui/font.h"
#include "app/ui/spinner.h"
#include "app/ui/token_label.h"
#include "app/views/sheets/done_button.h"
#include "app/views/sheets/reflog_row.h"
#include "kit/history/pending_operation.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

namespace corvask {

namespace {

constexpr int listHeight = 360;

} // namespace

ReflogList::ReflogList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reflogList"));
    setMouseTracking(true);
    // The ages move on.
    auto* ticking = new QTimer(this);
    ticking->setInterval(60 * 1000);
    connect(ticking, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    ticking->start();
}

void ReflogList::setEntries(QList<ReflogEntry> entries) {
    m_entries = std::move(entries);
    m_hovered = -1;
    setFixedHeight(sizeHint().height());
    update();
}

void ReflogList::setCanReset(bool canReset) {
    if (m_canReset == canReset) return;
    m_canReset = canReset;
    update();
}

QSize ReflogList::sizeHint() const {
    return {400, int(m_entries.size()) * ReflogRow::height(this)};
}

QRect ReflogList::rowRect(int row) const {
    const int height = ReflogRow::height(this);
    return {0, row * height, width(), height};
}

int ReflogList::rowAt(const QPoint& point) const {
    const int row = point.y() / ReflogRow::height(this);
    return point.y() >= 0 && row < m_entries.size() ? row : -1;
}

void ReflogList::setHovered(int row) {
    if (m_hovered == row) return;
    m_hovered = row;
    update();
}

bool ReflogList::event(QEvent* event) {
    if (event->type() == QEvent::Leave) setHovered(-1);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0)
            QToolTip::showText(help->globalPos(), m_entries[row].selector, this, rowRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void ReflogList::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const int height = ReflogRow::height(this);
    const int first = std::max(0, event->rect().top() / height);
    const int last = std::min(int(m_entries.size()) - 1, event->rect().bottom() / height);
    for (int row = first; row <= last; ++row) {
        const QRect rect = rowRect(row);
        ReflogRow::paint(painter, rect, m_entries[row], row == m_hovered, m_canReset, this);
        painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1),
                         Tokens::color(Color::hairline, this));
    }
}

void ReflogList::mouseMoveEvent(QMouseEvent* event) {
    setHovered(rowAt(event->position().toPoint()));
}

void ReflogList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || event->button() != Qt::LeftButton) return;
    setHovered(row);
    switch (ReflogRow::hit(rowRect(row).adjusted(0, 6, 0, -6), point, this)) {
    case ReflogRow::Part::newBranch:
        Q_EMIT newBranch(m_entries[row]);
        break;
    case ReflogRow::Part::resetHere:
        if (m_canReset) Q_EMIT resetHere(m_entries[row]);
        break;
    case ReflogRow::Part::none:
        break;
    }
}

ReflogSheet::ReflogSheet(RepositoryModel& model, HistoryModel& history, SheetDismiss dismiss, QWidget* parent)
    : QWidget(parent), m_model(model), m_history(history), m_loading(new Spinner(14)),
      m_empty(new TokenLabel(tr("Nothing yet."), Color::inkTertiary, Font::style(TextStyle::body))),
      m_scroll(new QScrollArea), m_list(new ReflogList), m_done(new DoneButton(std::move(dismiss))) {
    setObjectName(QStringLiteral("reflogSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    QFont titleFont = Font::style(TextStyle::title3);
    titleFont.setWeight(QFont::DemiBold);
    auto* title = new TokenLabel(tr("Reflog"), Color::ink, titleFont);
    title->setObjectName(QStringLiteral("sheetTitle"));
    column->addWidget(title);
    auto* hint =
        new TokenLabel(tr("Every place HEAD has been in this worktree. A commit no branch keeps any more "
                          "can be found here and brought back."),
                       Color::inkSecondary, Font::style(TextStyle::callout));
    hint->setWordWrap(true);
    column->addWidget(hint);
    column->addWidget(m_loading, 0, Qt::AlignLeft);
    column->addWidget(m_empty);
    m_scroll->setWidget(m_list);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFixedHeight(listHeight);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->addWidget(m_scroll);
    column->addWidget(m_done);
    m_empty->hide();
    m_scroll->hide();

    const auto pending = [this] { m_list->setCanReset(!m_model.pendingOperation()); };
    connect(&m_model, &RepositoryModel::pendingOperationChanged, this, pending);
    pending();
    connect(m_list, &ReflogList::newBranch, this, &ReflogSheet::newBranch);
    connect(m_list, &ReflogList::resetHere, this, &ReflogSheet::resetHere);
    QCoro::Task<> loading = load(QPointer(this), &m_model);
}

QCoro::Task<> ReflogSheet::load(QPointer<ReflogSheet> sheet, RepositoryModel* model) {
    QList<ReflogEntry> entries = co_await model->reflogEntries();
    if (sheet) sheet->showEntries(std::move(entries));
}

void ReflogSheet::showEntries(QList<ReflogEntry> entries) {
    m_entries = std::move(entries);
    m_loading->hide();
    m_empty->setVisible(m_entries->isEmpty());
    m_scroll->setVisible(!m_entries->isEmpty());
    m_list->setEntries(*m_entries);
}

void ReflogSheet::newBranch(const ReflogEntry& entry) {
    m_history.setSheet(
        BranchSheet::newBranch(entry.hash, ReflogRow::shortHash(entry) + QLatin1Char(' ') + entry.message));
}

void ReflogSheet::resetHere(const ReflogEntry& entry) {
    if (m_model.pendingOperation()) return;
    QCoro::Task<> opening = openReset(&m_model, &m_history, entry.hash);
}

QCoro::Task<> ReflogSheet::openReset(RepositoryModel* model, HistoryModel* history, QString hash) {
    // Not tied to the sheet: the reset sheet opens when the commit arrives.
    const std::optional<Commit> commit = co_await model->reflogCommit(std::move(hash));
    if (commit) history->setSheet(BranchSheet::reset(*commit));
}

} // namespace corvask
