/*
 * Paints the commit log as a scrolling list and turns clicks, keys and the context menu into calls
 * on the history model, which holds the commits, the selection and the comparison. The model's
 * signals come back either as a relayout or as a plain repaint. Painting drives the paging:
 * drawing the last row queues a request for the next page. The End key sets m_toEnd, which keeps
 * asking for pages until no more can be had and then selects the last commit. Ages are cached as
 * text and dropped at every minute tick while the list is shown.
 */
#include "app/views/history/commit_list.h"

#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/tokens.h"
#include "app/views/history/commit_menu.h"
#include "app/views/history/commit_row.h"
#include "kit/history/relative_time.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace corvask {

namespace {

constexpr int errorPadding = 12;
constexpr int textPadding = 24;
constexpr int headerSide = 12;
constexpr int headerTop = 8;
constexpr int headerBottom = 4;
constexpr int headerSpacing = 8;

} // namespace

CommitList::CommitList(RepositoryState* model, QWidget* parent)
    : PaintedListView(parent), m_model(model), m_history(HistoryModel::of(*model)),
      m_actions(CommitActions::of(model)) {
    setObjectName(QStringLiteral("commitList"));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setScrollStep(rowHeight / 2);

    HistoryModel* history = m_history;
    // These can change the sections, the message or the failed page's text, and with them heights
    // and margins, so the whole layout is worked out again.
    for (auto changed :
         {&HistoryModel::commitsChanged, &HistoryModel::scopeChanged, &HistoryModel::queryChanged,
          &HistoryModel::fileChanged, &HistoryModel::baseChanged, &HistoryModel::notInBaseChanged,
          &HistoryModel::isLoadingChanged, &HistoryModel::errorMessageChanged,
          &HistoryModel::searchTargetChanged, &HistoryModel::pageErrorChanged})
        connect(history, changed, this, &CommitList::relayout);
    // These leave the heights alone, so repainting the viewport is enough. qOverload picks the
    // update() that takes no arguments.
    for (auto changed :
         {&HistoryModel::rowsChanged, &HistoryModel::graphLanesChanged, &HistoryModel::comparisonEndsChanged,
          &HistoryModel::comparisonChanged, &HistoryModel::comparedCommitChanged})
        connect(history, changed, viewport(), qOverload<>(&QWidget::update));
    connect(history, &HistoryModel::selectedCommitChanged, this, &CommitList::followSelection);
    // A page, the end of a reload or a failure: End goes on from there.
    for (auto changed :
         {&HistoryModel::commitsChanged, &HistoryModel::isLoadingChanged, &HistoryModel::pageErrorChanged})
        connect(history, changed, this, [this] {
            // Queued, so that goOnToEnd selects or loads after the model's signal has been
            // delivered, not from inside it.
            if (m_toEnd) QMetaObject::invokeMethod(this, &CommitList::goOnToEnd, Qt::QueuedConnection);
        });
    // The selection found at the start counts as already followed: a later signal for the same
    // commit repaints but does not scroll.
    if (history->selectedCommit()) m_followed = history->selectedCommit()->hash;
    relayout();
}

CommitList::~CommitList() {
    // m_tick is set only while the list is registered with the ticker, so a list destroyed before
    // it was hidden still takes back its one addListener().
    if (m_tick) MinuteTicker::shared().removeListener();
}

// The text shown above the rows, or none. The order decides: an error wins even when commits are
// listed, and the texts for an empty list come only once loading is over.
std::optional<CommitList::Message> CommitList::message(const HistoryModel& history) {
    if (history.errorMessage()) return Message{*history.errorMessage(), true};
    // An empty list read for another search tells nothing of this one.
    if (!history.commits().isEmpty() || history.isLoading() || !history.listAnswersSearch())
        return std::nullopt;
    if (history.isSearching() && history.searchTarget() == HistoryModel::SearchTarget::code)
        return Message{
            QStringLiteral("No commits add or remove \u201c") + history.query() +
                QStringLiteral("\u201d.\nA commit that only moves the line, or edits around it, is "
                               "not listed."),
            false};
    if (history.isSearching())
        return Message{
            QStringLiteral("No commits match \u201c") + history.query() +
                QStringLiteral("\u201d.\nSearch looks at messages, authors, hashes, and changed paths."),
            false};
    return Message{QStringLiteral("No commits yet."), false};
}

// Uses the same font and paddings as paintSectionHeader, so the title fits the height reserved
// here.
int CommitList::headerHeight() const {
    return headerTop + QFontMetrics(Font::style(TextStyle::sectionTitle)).height() + headerBottom;
}

// Measures with the font, wrapping and padding that paintEvent and messageRect use; if they
// differ, the text is cut off or leaves a gap. An error at width 300 wraps within 276. The large
// height only keeps the measuring unbounded, and the width never falls below 1.
int CommitList::messageHeight(int width) const {
    if (!m_message) return 0;
    const int padding = m_message->isError ? errorPadding : textPadding;
    const QFontMetrics metrics(Font::style(TextStyle::caption));
    const QRect bounds = metrics.boundingRect(QRect(0, 0, std::max(width - 2 * padding, 1), 100000),
                                              Qt::TextWordWrap, m_message->text);
    return bounds.height() + 2 * padding;
}

// Rebuilds everything that depends on the model or the width. The message must be set before its
// height is measured, and both extra heights must be known before the margins are set.
void CommitList::relayout() {
    m_sections = HistoryLog::sections(*m_history);
    m_message = message(*m_history);
    m_messageHeight = messageHeight(viewport()->width());
    std::vector<RowSection> sections;
    const int header = headerHeight();
    for (const HistoryLog::LogSection& section : std::as_const(m_sections))
        sections.push_back({int(section.begin), section.title.isEmpty() ? 0 : header});
    setSections(std::move(sections));
    m_pageErrorHeight = 0;
    if (m_history->pageError()) {
        const QFontMetrics metrics(Font::style(TextStyle::caption));
        m_pageErrorHeight =
            metrics
                .boundingRect(QRect(0, 0, std::max(viewport()->width() - 2 * errorPadding, 1), 100000),
                              Qt::TextWordWrap, pageErrorText())
                .height() +
            2 * errorPadding;
    }
    // The message stands above the rows, a failed page below them.
    setContentMargins(QMargins(0, m_messageHeight, 0, m_pageErrorHeight + bottomPadding));
    setUniformRowHeight(rowHeight);
    // Lets the next painting of the last row ask for a page again.
    m_pageAsked = false;
}

int CommitList::rowCount() const {
    return int(m_history->commits().size());
}

PaintedRows::Row CommitList::row(int index) const {
    const Commit& commit = m_history->commits().at(index);
    QStringList parts{commit.subject, commit.author, age(commit.date)};
    for (const CommitRef& ref : commit.refs)
        parts.append(ref.name);
    Row row;
    row.name = parts.join(QStringLiteral(", "));
    row.description = commit.shortHash();
    const std::optional<Commit>& selected = m_history->selectedCommit();
    row.selected = selected && selected->hash == commit.hash;
    return row;
}

bool CommitList::activateRow(int index) {
    // The index is not checked here, so it must lie within rowCount().
    m_history->select(m_history->commits().at(index));
    return true;
}

void CommitList::resizeEvent(QResizeEvent* event) {
    PaintedListView::resizeEvent(event);
    // The width decides how the message and the page error wrap, so their heights are measured
    // anew.
    relayout();
}

qsizetype CommitList::indexAt(QPoint point) const {
    // A point outside the viewport matches no row, even if the content goes on there.
    return viewport()->rect().contains(point) ? rowAt(point) : -1;
}

qsizetype CommitList::indexOfHash(const QString& hash) const {
    const CommitLog& commits = m_history->commits();
    // A move by a key lands next to the row followed last: look there first.
    for (qsizetype near = m_followedIndex - 2; near <= m_followedIndex + 2; ++near)
        if (near >= 0 && near < commits.size() && commits.hash(near) == hash) return near;
    return commits.indexOf(hash);
}

void CommitList::followSelection() {
    const std::optional<Commit>& selected = m_history->selectedCommit();
    const QString hash = selected ? selected->hash : QString();
    // The same commit was announced again, so the view stays where the user has scrolled it.
    if (hash == m_followed) {
        viewport()->update();
        return;
    }
    m_followed = hash;
    // When the selection is cleared, the scroll position and the last followed index stay as they
    // are.
    if (selected) {
        m_followedIndex = indexOfHash(hash);
        // A negative index means the commit is not in the list, so there is nothing to scroll to.
        if (m_followedIndex >= 0) scrollToIndex(m_followedIndex);
        painted().setFocusRow(int(m_followedIndex));
        painted().announceSelection(int(m_followedIndex));
    }
    viewport()->update();
}

// Keyed by the commit's time in milliseconds, so commits of the same moment share an entry and
// repaints do not format the text again. The texts depend on the current time, which is why ticks
// and showEvent clear the cache.
QString CommitList::age(const QDateTime& date) const {
    const qint64 key = date.toMSecsSinceEpoch();
    const auto found = m_ages.constFind(key);
    if (found != m_ages.cend()) return *found;
    const QString text = RelativeTime::string(date, MinuteTicker::shared().now(), locale());
    m_ages.insert(key, text);
    return text;
}

void CommitList::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const bool dark = Tokens::isDark(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Tokens::color(Color::canvas, dark));

    if (m_message) {
        const QRect box = messageRect();
        if (box.intersects(dirty)) {
            painter.setFont(Font::style(TextStyle::caption));
            painter.setPen(Tokens::color(m_message->isError ? Color::negative : Color::inkTertiary, dark));
            const int flags =
                Qt::TextWordWrap | (m_message->isError ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignTop;
            painter.drawText(box, flags, m_message->text);
        }
    }
    // Cleared before the rows are painted, set by paintRow if the last commit is among them, and
    // read at the end of this method.
    m_lastShown = false;
    // The style exists only during paintRows. paintRow dereferences it unchecked, so it must not
    // be called outside this span.
    m_rowStyle.emplace(dark);
    paintRows(painter, dirty);
    m_rowStyle.reset();
    if (const QRect box = pageErrorRect(); !box.isEmpty() && box.intersects(dirty)) {
        painter.setFont(Font::style(TextStyle::caption));
        painter.setPen(Tokens::color(Color::negative, dark));
        painter.drawText(box, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, pageErrorText());
    }
    if (m_lastShown) askForNextPage();
}

void CommitList::paintRow(QPainter& painter, int index, const QRect& rect) {
    const int section = sectionOf(index);
    // A row that belongs to no section is painted unmuted.
    const CommitRow row(*m_history, index, section >= 0 && m_sections.at(section).muted);
    if (!row.isValid()) return;
    row.paint(&painter, rect, *m_rowStyle, index == hovered(), age(row.commit().date));
    // With 200 commits, painting index 199 is what leads to the next page being asked for.
    if (index == m_history->commits().size() - 1) m_lastShown = true;
}

void CommitList::paintSectionHeader(QPainter& painter, int section, const QRect& box) {
    const bool dark = Tokens::isDark(this);
    const QString& title = m_sections.at(section).title;
    painter.fillRect(box, Tokens::color(Color::canvas, dark));
    const QFont font = Font::style(TextStyle::sectionTitle);
    const QFontMetrics metrics(font);
    const QRect text(box.left() + headerSide, box.top() + headerTop, metrics.horizontalAdvance(title),
                     metrics.height());
    painter.setFont(font);
    painter.setPen(Tokens::color(Color::inkTertiary, dark));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, title);
    const int lineLeft = text.right() + 1 + headerSpacing;
    const int lineRight = box.right() - headerSide;
    if (lineRight > lineLeft)
        painter.fillRect(QRect(lineLeft, text.center().y(), lineRight - lineLeft + 1, 1),
                         Tokens::color(Color::hairline, dark));
}

QString CommitList::pageErrorText() const {
    if (!m_history->pageError()) return {};
    return tr("Could not read more commits: %1\nClick here to try again.").arg(*m_history->pageError());
}

// The failed page's text box in viewport coordinates, empty when there is no error. It is counted
// up from the end of the content, where relayout reserved the space. mousePressEvent takes clicks
// in this same box, so the padding around the text does not retry.
QRect CommitList::pageErrorRect() const {
    if (m_pageErrorHeight == 0) return {};
    const int top = contentHeight() - bottomPadding - m_pageErrorHeight - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), m_pageErrorHeight)
        .adjusted(errorPadding, errorPadding, -errorPadding, -errorPadding);
}

// Starts at the top of the content and scrolls away with it. The padding must be the one
// messageHeight added.
QRect CommitList::messageRect() const {
    if (!m_message) return {};
    const int padding = m_message->isError ? errorPadding : textPadding;
    return QRect(0, -verticalScrollBar()->value(), viewport()->width(), m_messageHeight)
        .adjusted(padding, padding, -padding, -padding);
}

void CommitList::askForNextPage() {
    // Each showing of the last row asks once; the history itself refuses a page while one loads, and
    // after a failed one until it is asked to try again.
    if (m_pageAsked || !m_history->hasMore() || m_history->isLoading() || m_history->pageError()) return;
    // Stays set until the next relayout, so repainting the same last row does not queue a second
    // request.
    m_pageAsked = true;
    // Queued because this runs at the end of a paint event, and loading may emit signals that lay
    // the list out again.
    QMetaObject::invokeMethod(
        this, [history = m_history] { history->loadMore(); }, Qt::QueuedConnection);
}

// One step of the walk to the end. Each page's signals queue the next step through the
// constructor's connections, and several may arrive for one page; the repeats do no harm, as the
// history refuses a page while one loads.
void CommitList::goOnToEnd() {
    if (!m_toEnd || !m_history) return;
    const CommitLog& commits = m_history->commits();
    // A failed page or a search ends the walk at the last commit listed so far.
    const bool more = m_history->hasMore() && !m_history->pageError() && !m_history->isSearching();
    if (!more) {
        m_toEnd = false;
        if (!commits.isEmpty()) m_history->select(commits.last());
        return;
    }
    // The keyboard waits on the last row so far, in sight as its pages come; the commit is selected at
    // the end only, so the pages on the way read no diffs. Queued: a page the walk has read already
    // comes at once, and the window paints between pages.
    if (!commits.isEmpty()) painted().setFocusRow(int(commits.size() - 1));
    QMetaObject::invokeMethod(
        this,
        [history = m_history] {
            if (history) history->loadMore();
        },
        Qt::QueuedConnection);
}

void CommitList::stopGoingToEnd() {
    // Clears the flag and tests its old value in one go, so nothing is selected unless a walk was
    // under way.
    if (!std::exchange(m_toEnd, false)) return;
    // The keys go on from the row the keyboard reached.
    const int row = painted().focusRow();
    if (row >= 0 && row < m_history->commits().size()) m_history->select(m_history->commits().at(row));
}

void CommitList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return PaintedListView::mousePressEvent(event);
    // Tested before the rows, because the error box lies below them and a click there must not
    // select anything.
    if (pageErrorRect().contains(event->position().toPoint())) {
        m_history->retryPage();
        return;
    }
    // A click ends the walk without stopGoingToEnd, since the commit clicked is the one to select.
    m_toEnd = false;
    const qsizetype index = indexAt(event->position().toPoint());
    if (index < 0 || index >= m_history->commits().size()) return;
    setFocus(Qt::MouseFocusReason);
    // Held by value, so the commit stays valid whatever the call below does to the list.
    const Commit commit = m_history->commits().at(index);
    if (event->modifiers() & Qt::ControlModifier)
        m_history->compare(commit);
    else
        m_history->select(commit);
}

void CommitList::keyPressEvent(QKeyEvent* event) {
    // Keys on the keypad carry a modifier of their own; dropping it lets them count as plain.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool plainOrCtrl = plain || modifiers == Qt::ControlModifier;
    // Must come before the switch: if Up is pressed while the walk waits on row 199, that row is
    // selected first and moveSelection goes on from it. Keys the switch does not handle end the
    // walk as well.
    if (event->key() != Qt::Key_End) stopGoingToEnd();
    const CommitLog& commits = m_history->commits();
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (!plain) break;
        // Moves by the whole rows that fit: a viewport 10.5 rows high moves by 10, and one lower
        // than a row still moves by 1.
        m_history->moveSelection((event->key() == Qt::Key_PageUp ? -1 : 1) *
                                 std::max(1, viewport()->height() / rowHeight));
        return event->accept();
    case Qt::Key_Home:
        if (!plainOrCtrl) break;
        if (!commits.isEmpty()) m_history->select(commits.first());
        return event->accept();
    case Qt::Key_End:
        if (!plainOrCtrl) break;
        m_toEnd = true;
        goOnToEnd();
        return event->accept();
    case Qt::Key_Up:
    case Qt::Key_K:
        if (!plain) break;
        m_history->moveSelection(-1);
        return event->accept();
    case Qt::Key_Down:
    case Qt::Key_J:
        if (!plain) break;
        m_history->moveSelection(+1);
        return event->accept();
    case Qt::Key_Escape:
        // Without a comparison to clear, the event is ignored so that a parent can use Escape.
        // Repeats of a held key are ignored too, so they clear nothing further.
        if (event->isAutoRepeat() || !m_history->comparisonEnds()) return event->ignore();
        m_history->clearComparison();
        return event->accept();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Holding the key down runs the action once only. An action that is not set is skipped,
        // yet the key still counts as handled.
        if (event->isAutoRepeat() || !m_history->selectedCommit()) return event->ignore();
        if (m_actions.reviewSinceCommit) m_actions.reviewSinceCommit(*m_history->selectedCommit());
        return event->accept();
    default:
        break;
    }
    PaintedListView::keyPressEvent(event);
}

void CommitList::contextMenuEvent(QContextMenuEvent* event) {
    // The commit comes from the menu's position and need not be the selected one.
    const qsizetype index = indexAt(painted().menuPoint(event));
    if (index < 0 || index >= m_history->commits().size()) return;
    QMenu menu(this);
    CommitMenu(m_model, m_history->commits().at(index), m_actions).addTo(&menu);
    menu.exec(painted().menuGlobalPos(event));
}

bool CommitList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const qsizetype index = indexAt(help->pos());
        // The index may be -1 here; isValid() turns that away before the row is used.
        const CommitRow row(*m_history, index, false);
        if (!row.isValid()) {
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // toolTipAt expects a point relative to the row: 130 down the viewport in a row whose top
        // is at 120 becomes 10. The box also goes to showText, so the tip disappears once the
        // pointer leaves the row.
        const QRect box = rowRect(index);
        const QString text = row.toolTipAt(help->pos() - box.topLeft(), box.width(),
                                           CommitRow::Style(Tokens::isDark(this)), age(row.commit().date));
        // Repository text is never read as markup.
        QToolTip::showText(help->globalPos(),
                           QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"),
                           viewport(), box);
        return true;
    }
    return PaintedListView::viewportEvent(event);
}

void CommitList::showEvent(QShowEvent* event) {
    PaintedListView::showEvent(event);
    // Already registered: a second addListener() would not be matched by the single
    // removeListener() on hiding.
    if (m_tick) return;
    MinuteTicker& ticker = MinuteTicker::shared();
    m_tick = connect(&ticker, &MinuteTicker::ticked, this, [this] {
        m_ages.clear();
        viewport()->update();
    });
    ticker.addListener();
    // No ticks reach a hidden list, so ages kept from an earlier showing may be out of date.
    m_ages.clear();
}

void CommitList::hideEvent(QHideEvent* event) {
    PaintedListView::hideEvent(event);
    if (!m_tick) return;
    disconnect(m_tick);
    // Resetting the connection marks the list as unregistered, so the destructor does not remove
    // the listener a second time.
    m_tick = {};
    MinuteTicker::shared().removeListener();
}

void CommitList::changeEvent(QEvent* event) {
    PaintedListView::changeEvent(event);
    // A new font changes the measured heights of headers and messages.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) relayout();
}

} // namespace corvask
