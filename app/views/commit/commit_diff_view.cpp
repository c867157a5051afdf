/*
 * Draws a commit's diff as one flat list of rows, and handles folding, text selection, copying,
 * tool tips and scrolling to a file. The setters store files, titles and status, then rebuildRows
 * flattens them into m_rows, whose entries point back into m_files by file, hunk and line index.
 * Heights, painting, hit tests and accessible descriptions are all looked up from a row's kind.
 * Fold state lives in the history model, so a fold travels out to the model and comes back as a
 * signal that rebuilds the rows. Selection ends are row indexes and are dropped at each rebuild.
 * While the view is held, drawing requests are discarded and made good by one repaint at the end.
 */
#include "app/views/commit/commit_diff_view.h"

#include "app/model/history_model.h"
#include "app/ui/font.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/tokens.h"
#include "app/ui/updates_resumed.h"
#include "app/views/commit/commit_file_view.h"
#include "app/views/commit/commit_hunk_view.h"
#include "app/views/commit/commit_line_text.h"
#include "app/views/commit/file_list.h"
#include "app/views/common/line_text.h"
#include "app/views/common/status_letter.h"
#include "kit/git/display_columns.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal loadingPadding = 24;
constexpr qreal messagePadding = 20;
constexpr qreal spinnerSide = 16;
// Room after the longest line, so its end is not flush with the edge.
constexpr qreal textSlack = 24;

constexpr qreal titleTop = 8;
constexpr qreal titleBottom = 4;
constexpr qreal titleInset = 16;

// Must agree with the insets paintRow uses for the status row. Loading takes 2 * 24 + 16 = 64
// pixels; a message takes one line of callout text, rounded up, plus 20 above and below.
qreal statusHeight(CommitDiffView::Status status) {
    if (status == CommitDiffView::Status::loading) return 2 * loadingPadding + spinnerSide;
    return 2 * messagePadding + std::ceil(QFontMetricsF(Font::style(TextStyle::callout)).height());
}

using Kind = CommitDiffView::Row::Kind;

// "Modified, src/app.js, +3 −1", with the path as the row shows it.
QString fileText(const FileDiff& file, const QString& path, std::pair<int, int> counts) {
    return QStringList{StatusLetter::word(file.status), path, LineCounts::text(counts.first, counts.second)}
        .join(QStringLiteral(", "));
}

} // namespace

// The history may be null: the diff is then shown without folding, syntax colours or header
// buttons.
CommitDiffView::CommitDiffView(HistoryModel* history, QWidget* parent)
    : PaintedListView(parent), m_history(history) {
    setFocusPolicy(Qt::StrongFocus);
    painted().setWalksRows(true);
    // Qt no longer clears the viewport before painting, so paintEvent has to cover the whole area
    // it is asked for, which is why it starts with the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_animation = new QPropertyAnimation(verticalScrollBar(), "value", this);
    m_animation->setDuration(200);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    m_spinner.setInterval(80);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        // Twelve steps of 80 ms make one turn in 960 ms; paintRow turns the arc by 30 degrees a
        // step.
        m_spinnerPhase = (m_spinnerPhase + 1) % 12;
        // rebuildRows adds the status row last, so looking at the final row is enough, and only
        // that row is redrawn on each tick.
        if (!m_rows.empty() && m_rows.back().kind == Row::Kind::status)
            markForPaint(rowRect(int(m_rows.size()) - 1));
    });
    if (history) {
        // Folding changes which rows exist and needs a rebuild. The two signals below change only
        // how rows look, so a redraw will do and the selection survives.
        connect(history, &HistoryModel::collapsedFilesChanged, this, [this] { rebuildRows(); });
        connect(history, &HistoryModel::syntaxChanged, this, &CommitDiffView::redraw);
        connect(history, &HistoryModel::fileChanged, this, &CommitDiffView::redraw);
    }
}

CommitDiffView::~CommitDiffView() = default;

// Takes over the widget: it becomes a child of the viewport, and the one it replaces is deleted
// once control returns to the event loop. Null removes the header, and layoutHeader then gives its
// space back to the rows.
void CommitDiffView::setHeader(QWidget* header) {
    if (m_header == header) return;
    if (m_header) m_header->deleteLater();
    m_header = header;
    if (header) {
        header->setParent(viewport());
        // Lets eventFilter notice when the header's own layout wants another height.
        header->installEventFilter(this);
        // A header set during a hold must stay still as well, until setHeld(false) lets it draw.
        header->setUpdatesEnabled(!m_held);
        header->show();
    }
    layoutHeader();
}

// Freezes the picture while several changes are made. During the hold markForPaint drops requests
// and paintEvent returns at once; rows and scroll ranges are still updated, so the repaint at the
// end shows the final state.
void CommitDiffView::setHeld(bool held) {
    if (held == m_held) return;
    // Set before anything is marked below, since paintEvent still draws nothing as long as this is
    // true.
    m_held = held;
    if (held) {
        if (m_header) m_header->setUpdatesEnabled(false);
        return;
    }
    // Each is drawn once. A header that fills itself is left out of the rows' mark, and marked whole on
    // its own; any other is drawn over the rows, with them. Marked before the rows, its parts would have
    // it drawn again after the rows.
    QRegion rows(viewport()->rect());
    if (m_header && m_header->testAttribute(Qt::WA_OpaquePaintEvent)) {
        resumeUpdates(*m_header);
        if (m_header->isVisible()) rows -= m_header->geometry();
    } else if (m_header) {
        m_header->setUpdatesEnabled(true);
    }
    viewport()->update(rows);
}

// Marks the rows for drawing; nothing while held, whose end marks them all.
void CommitDiffView::redraw() {
    markForPaint(viewport()->rect());
}

void CommitDiffView::markForPaint(const QRect& area) {
    if (!m_held) PaintedListView::markForPaint(area);
}

// Replaces the whole diff. The counts and the widest line are worked out here once, so painting
// and scroll ranges need not walk all the lines again.
void CommitDiffView::setFiles(const QList<FileDiff>& files, bool withFileList) {
    m_files = files;
    m_withFileList = withFileList;
    // The cache is keyed by file and hunk index, so views kept from the old files would be taken
    // for those of the new ones.
    m_hunkViews.clear();
    // Kept parallel to m_files: m_counts[i] holds the additions and deletions of file i.
    m_counts.clear();
    m_counts.reserve(size_t(files.size()));
    // Measured in columns. With 200 as the widest so far, a line of 50 characters is passed over,
    // as 50 * 4 does not exceed 200, while one of 51 is measured.
    qsizetype widest = 0;
    for (const FileDiff& file : files) {
        m_counts.emplace_back(file.additions(), file.deletions());
        for (const DiffHunk& hunk : file.hunks)
            for (const DiffLine& line : hunk.lines)
                // Tabs and wide characters count up to four columns: only a line that might be the widest
                // is measured.
                if (line.text.size() * 4 > widest)
                    widest = std::max<qsizetype>(widest, DisplayColumns::width(line.text));
    }
    m_textWidth = qreal(widest) * Font::codeCharacterWidth();
    rebuildRows();
}

// The keys are indexes into the file list, and a title stands above the header of its file. A key
// that matches no file adds no row.
void CommitDiffView::setSectionTitles(const QMap<int, QString>& titles) {
    if (m_titles == titles) return;
    m_titles = titles;
    rebuildRows();
}

void CommitDiffView::setStatus(Status status, const QString& message) {
    // Repeating the same status keeps the rows, and with them the selection, as they are.
    if (m_status == status && m_message == message) return;
    m_status = status;
    m_message = message;
    if (status == Status::loading)
        m_spinner.start();
    else
        m_spinner.stop();
    rebuildRows();
}

// The query affects only how lines are painted, so the rows stay and a redraw is enough.
void CommitDiffView::setDiffQuery(const QString& query) {
    if (m_diffQuery == query) return;
    m_diffQuery = query;
    redraw();
}

// Keeps the diff query equal to the history's code query, or empty when there is none. Each call
// adds its own connections, so one call per view is enough.
void CommitDiffView::followCodeQuery() {
    if (!m_history) return;
    const auto follow = [this] {
        setDiffQuery(m_history ? m_history->codeQuery().value_or(QString()) : QString());
    };
    connect(m_history, &HistoryModel::queryChanged, this, follow);
    connect(m_history, &HistoryModel::searchTargetChanged, this, follow);
    // Takes up the query that is already set, as the signals report only later changes.
    follow();
}

// Flattens the files into rows. One text file with a single hunk of two lines gives six: header,
// divider, hunk header, two lines, divider. The file list puts five more in front: divider,
// summary, the listed file, end padding, divider. A folded file keeps its header and both
// dividers.
void CommitDiffView::rebuildRows() {
    // Must come first, because the selection's ends are indexes into the rows about to be
    // replaced.
    clearSelection();
    m_rows.clear();
    const auto add = [&](Row::Kind kind, int file = -1, int hunk = -1, int line = -1) {
        // Indexes left out stay -1. paintRow relies on this to tell the dividers around the file
        // list from those that belong to a file.
        m_rows.push_back({kind, file, hunk, line});
    };
    const int count = int(m_files.size());
    if (m_withFileList) {
        add(Row::Kind::divider);
        add(Row::Kind::fileListSummary);
        for (int file = 0; file < count; ++file)
            add(Row::Kind::fileListRow, file);
        add(Row::Kind::fileListEnd);
        add(Row::Kind::divider);
    }
    const QSet<QString> collapsed = m_history ? m_history->collapsedFiles() : QSet<QString>();
    for (int file = 0; file < count; ++file) {
        const FileDiff& diff = m_files.at(file);
        if (m_titles.contains(file)) add(Row::Kind::sectionTitle, file);
        add(Row::Kind::fileHeader, file);
        add(Row::Kind::divider, file);
        if (!collapsed.contains(diff.newPath)) {
            if (diff.isBinary) {
                add(Row::Kind::binary, file);
            } else {
                for (int hunk = 0; hunk < diff.hunks.size(); ++hunk) {
                    add(Row::Kind::hunkHeader, file, hunk);
                    const int lines = int(diff.hunks.at(hunk).lines.size());
                    for (int line = 0; line < lines; ++line)
                        add(Row::Kind::line, file, hunk, line);
                }
            }
        }
        add(Row::Kind::divider, file);
    }
    // The status has to stay the last row, since the spinner's timer looks for it only there.
    if (m_status != Status::none) add(Row::Kind::status);
    rowsChanged();
    updateScrollBars();
}

// Heights are whole pixels and depend on the kind, not on the row's text: code lines do not wrap,
// and long ones are reached by scrolling sideways.
int CommitDiffView::heightOfRow(int index) const {
    switch (m_rows[size_t(index)].kind) {
    case Row::Kind::divider:
        return 1;
    case Row::Kind::sectionTitle:
        return int(titleTop + std::ceil(QFontMetricsF(Font::style(TextStyle::sectionTitle)).height()) +
                   titleBottom);
    case Row::Kind::fileListSummary:
        return int(FileList::summaryHeight());
    case Row::Kind::fileListRow:
        // The gap above a listed file belongs to its row, so paintRow and hoveredListRow both have
        // to leave it out.
        return int(FileList::spacing + FileList::rowHeight());
    case Row::Kind::fileListEnd:
        return int(FileList::verticalPadding);
    case Row::Kind::fileHeader:
        return int(CommitFileView::headerHeight);
    case Row::Kind::binary:
        return int(CommitFileView::binaryHeight());
    case Row::Kind::hunkHeader:
        return int(CommitHunkView::headerHeight());
    case Row::Kind::line:
        return int(CommitLineText::height());
    case Row::Kind::status:
        return int(statusHeight(m_status));
    }
    return 0;
}

// Gives the header the viewport's full width and the height it asks for at that width, then moves
// the rows down by the same amount through the top content margin.
void CommitDiffView::layoutHeader() {
    const int width = viewport()->width();
    qreal height = 0;
    if (m_header) {
        height =
            m_header->hasHeightForWidth() ? m_header->heightForWidth(width) : m_header->sizeHint().height();
        // A negative answer means no height is given for this width, so the size hint serves
        // instead.
        if (height < 0) height = m_header->sizeHint().height();
        // Placed by the scroll value: scrolled down by 120, the header's top stands at -120.
        m_header->setGeometry(0, -verticalScrollBar()->value(), width, int(height));
    }
    // Margins and scroll ranges are touched only when the height really changes, so repeated
    // layout requests cost little.
    if (height != m_headerHeight) {
        m_headerHeight = height;
        // The header widget stands above the rows and scrolls with them.
        setContentMargins(QMargins(0, int(height), 0, 0));
        updateScrollBars();
        redraw();
    }
}

void CommitDiffView::updateScrollBars() {
    // One vertical step moves by three lines of code.
    setScrollStep(int(CommitLineText::height() * 3));
    const qreal textLeft = 2 * CommitHunkView::numberWidth + CommitLineText::markerWidth;
    const int pageWidth = viewport()->width();
    // The range is what the widest line lacks in room. If the text starts at 100, is 960 wide and
    // has 24 of slack, a viewport of 800 can scroll 1084 - 800 = 284 pixels. When all fits, the
    // range is 0.
    horizontalScrollBar()->setRange(
        0, std::max(0, int(std::ceil(textLeft + m_textWidth + textSlack)) - pageWidth));
    horizontalScrollBar()->setPageStep(pageWidth);
    horizontalScrollBar()->setSingleStep(int(Font::codeCharacterWidth() * 4));
}

void CommitDiffView::resizeEvent(QResizeEvent* event) {
    PaintedListView::resizeEvent(event);
    layoutHeader();
    // Needed even after layoutHeader, which updates the ranges only for a new header height, while
    // the horizontal range depends on the viewport's width.
    updateScrollBars();
}

void CommitDiffView::scrollContentsBy(int dx, int dy) {
    // Set from the scroll value and not shifted by dy, so the header cannot drift from the rows.
    if (m_header) m_header->move(0, -verticalScrollBar()->value());
    PaintedListView::scrollContentsBy(dx, dy);
}

bool CommitDiffView::eventFilter(QObject* watched, QEvent* event) {
    // The header's contents have changed their size needs, so its height is worked out again.
    if (watched == m_header && event->type() == QEvent::LayoutRequest) layoutHeader();
    return PaintedListView::eventFilter(watched, event);
}

void CommitDiffView::changeEvent(QEvent* event) {
    PaintedListView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) redraw();
}

// Finds the index from the row's address, so the argument must be a reference to an element of
// m_rows. A copy of a row would give a meaningless index.
QRectF CommitDiffView::rowRect(const Row& row) const {
    return rowRect(int(&row - m_rows.data()));
}

// Returns the first match, or -1. Kinds that do not belong to a file are found with file -1.
int CommitDiffView::rowOf(Row::Kind kind, int file) const {
    for (size_t index = 0; index < m_rows.size(); ++index)
        if (m_rows[index].kind == kind && m_rows[index].file == file) return int(index);
    return -1;
}

// Once the history has a single file open, its headers go without these buttons. Painting, clicks,
// tool tips and controls all ask here, so they agree on what is there.
bool CommitDiffView::offersButtons() const {
    return m_history && !m_history->file();
}

int CommitDiffView::rowUnder(const QPointF& point) const {
    // Rounding down keeps points just outside the edge outside: -0.5 becomes -1, where a plain
    // conversion to int would give 0 and might hit the first row.
    return rowAt(QPoint(int(std::floor(point.x())), int(std::floor(point.y()))));
}

// Gives an index into the files, not the row index that hovered() returns.
std::optional<int> CommitDiffView::hoveredHeader() const {
    if (hovered() < 0 || m_rows[size_t(hovered())].kind != Row::Kind::fileHeader) return std::nullopt;
    return m_rows[size_t(hovered())].file;
}

std::optional<int> CommitDiffView::hoveredListRow() const {
    if (hovered() < 0 || !pointer() || m_rows[size_t(hovered())].kind != Row::Kind::fileListRow)
        return std::nullopt;
    // The pointer is over the row but still in the gap above the file's entry, which does not
    // light up.
    if (pointer()->y() < rowRect(hovered()).top() + FileList::spacing) return std::nullopt;
    return m_rows[size_t(hovered())].file;
}

// Builds a hunk's view the first time it is needed and keeps it for later paints. The reference
// stays good until setFiles empties the cache; adding other hunks does not move the view, as the
// cache holds shared pointers.
const CommitHunkView& CommitDiffView::hunkView(int file, int hunk) const {
    // The file fills the upper 32 bits and the hunk the lower, so no two pairs collide: file 2,
    // hunk 5 gives 0x200000005.
    const quint64 key = (quint64(quint32(file)) << 32) | quint32(hunk);
    auto found = m_hunkViews.find(key);
    if (found == m_hunkViews.end())
        found = m_hunkViews.insert(key, std::make_shared<CommitHunkView>(m_files.at(file), hunk));
    return **found;
}

void CommitDiffView::paintEvent(QPaintEvent* event) {
    // Leaves on screen what was drawn before the hold.
    if (m_held) return;
    QPainter painter(viewport());
    paintBackground(painter, event->rect());
    painter.setRenderHint(QPainter::Antialiasing);
    paintRows(painter, event->region());
    // Comes last, so that the rows do not cover the focus mark.
    painted().paintFocus(painter);
}

void CommitDiffView::paintBackground(QPainter& painter, const QRect& area) {
    painter.fillRect(area, Tokens::color(Color::raised, this));
}

// Draws one row into its box. The colours for dark or light come from this widget, and index must
// be within m_rows, as must the file, hunk and line indexes the row's kind uses.
void CommitDiffView::paintRow(QPainter& painter, int index, const QRect& box) {
    const Row& row = m_rows[size_t(index)];
    const QRectF rect(box);
    const bool dark = Tokens::isDark(this);
    switch (row.kind) {
    case Row::Kind::divider:
        // A divider without a file borders the file list, so it gets the list's canvas colour
        // beneath the hairline; that shows only if the hairline is translucent.
        if (row.file < 0) painter.fillRect(rect, Tokens::color(Color::canvas, dark));
        painter.fillRect(rect, Tokens::color(Color::hairline, dark));
        break;
    case Row::Kind::sectionTitle:
        painter.fillRect(rect, Tokens::color(Color::canvas, dark));
        painter.setFont(Font::style(TextStyle::sectionTitle));
        painter.setPen(Tokens::color(Color::inkTertiary, dark));
        painter.drawText(rect.adjusted(titleInset, titleTop, -titleInset, -titleBottom),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_titles.value(row.file));
        break;
    case Row::Kind::fileListSummary: {
        painter.fillRect(rect, Tokens::color(Color::canvas, dark));
        int added = 0;
        int removed = 0;
        for (const auto& [plus, minus] : m_counts) {
            added += plus;
            removed += minus;
        }
        FileList::paintSummary(&painter, rect, m_files.size(), added, removed, dark);
        break;
    }
    case Row::Kind::fileListRow:
        painter.fillRect(rect, Tokens::color(Color::canvas, dark));
        // The gap stays plain canvas. The hover test compares file indexes, and an empty optional
        // equals none of them.
        FileListRow::paint(&painter, rect.adjusted(0, FileList::spacing, 0, 0), m_files.at(row.file),
                           m_counts[size_t(row.file)].first, m_counts[size_t(row.file)].second,
                           hoveredListRow() == row.file, dark);
        break;
    case Row::Kind::fileListEnd:
        painter.fillRect(rect, Tokens::color(Color::canvas, dark));
        break;
    case Row::Kind::fileHeader: {
        const FileDiff& file = m_files.at(row.file);
        const bool folded = m_history && m_history->collapsedFiles().contains(file.newPath);
        CommitFileView::paintHeader(&painter, rect, file, m_counts[size_t(row.file)].first,
                                    m_counts[size_t(row.file)].second, folded, hovered() == index,
                                    offersButtons(), dark);
        break;
    }
    case Row::Kind::binary:
        CommitFileView::paintBinary(&painter, rect, dark);
        break;
    case Row::Kind::hunkHeader:
        CommitHunkView::paintHeader(&painter, rect, m_files.at(row.file).hunks.at(row.hunk), dark);
        break;
    case Row::Kind::line: {
        const FileDiff& file = m_files.at(row.file);
        const DiffLine& line = file.hunks.at(row.hunk).lines.at(row.line);
        // Without tokens the line is still drawn. When syntaxChanged arrives, the redraw asks for
        // them again.
        const std::optional<LineTokens> tokens =
            m_history ? m_history->syntaxTokens(file.newPath, line) : std::nullopt;
        // Only this kind is given the horizontal scroll value, so code moves sideways while
        // headers and titles are drawn in place.
        hunkView(row.file, row.hunk)
            .paintLine(&painter, rect, row.line, tokens, m_diffQuery, dark, horizontalScrollBar()->value(),
                       selectedRange(index));
        break;
    }
    case Row::Kind::status:
        if (m_status == Status::loading) {
            const QRectF spinner(rect.center().x() - spinnerSide / 2, rect.top() + loadingPadding,
                                 spinnerSide, spinnerSide);
            painter.setPen(QPen(Tokens::color(Color::hairline, dark), 2));
            // Drawn one pixel inwards, so that the pen of width 2 stays within the 16 pixel
            // square.
            painter.drawEllipse(spinner.adjusted(1, 1, -1, -1));
            painter.setPen(QPen(Tokens::color(Color::inkTertiary, dark), 2, Qt::SolidLine, Qt::RoundCap));
            // Qt counts arcs in sixteenths of a degree, and negative start angles go clockwise.
            // Phase 3 starts at -1440, a quarter turn on, and the span of 1440 is a quarter of the
            // circle.
            painter.drawArc(spinner.adjusted(1, 1, -1, -1), -m_spinnerPhase * 30 * 16, 90 * 16);
        } else {
            painter.setFont(Font::style(TextStyle::callout));
            painter.setPen(Tokens::color(Color::inkTertiary, dark));
            painter.drawText(rect.adjusted(messagePadding, messagePadding, -messagePadding, -messagePadding),
                             Qt::AlignLeft | Qt::AlignVCenter, m_message);
        }
        break;
    }
}

// --- rows ---

int CommitDiffView::rowCount() const {
    return int(m_rows.size());
}

// Describes a row for keyboard use and screen readers. The defaults suit plain text that cannot
// take focus; the kinds that can be focused are listed files, file headers, hunk headers and
// lines.
PaintedRows::Row CommitDiffView::row(int index) const {
    const Row& shown = m_rows[size_t(index)];
    PaintedRows::Row row;
    row.role = QAccessible::StaticText;
    row.focusable = false;
    switch (shown.kind) {
    case Kind::divider:
    case Kind::fileListEnd:
        // Dividers and padding have no text, so they are kept out of what is listed.
        row.listed = false;
        break;
    case Kind::sectionTitle:
        row.role = QAccessible::Heading;
        row.name = m_titles.value(shown.file);
        break;
    case Kind::fileListSummary: {
        int added = 0;
        int removed = 0;
        for (const auto& [plus, minus] : m_counts) {
            added += plus;
            removed += minus;
        }
        row.name =
            FileList::summary(m_files.size()) + QStringLiteral(", ") + LineCounts::text(added, removed);
        break;
    }
    case Kind::fileListRow:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        // The list names a file by its new path, while the header's row uses the title that the
        // header shows.
        row.name =
            fileText(m_files.at(shown.file), m_files.at(shown.file).newPath, m_counts[size_t(shown.file)]);
        row.level = 1;
        break;
    case Kind::fileHeader: {
        const FileDiff& file = m_files.at(shown.file);
        row.role = QAccessible::Heading;
        row.focusable = true;
        row.name = fileText(file, CommitFileView::title(file), m_counts[size_t(shown.file)]);
        // Matches rebuildRows, which treats a missing history as nothing folded.
        row.expanded = !(m_history && m_history->collapsedFiles().contains(file.newPath));
        break;
    }
    case Kind::binary:
        row.name = CommitFileView::binaryText();
        row.level = 1;
        break;
    case Kind::hunkHeader:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = m_files.at(shown.file).hunks.at(shown.hunk).header();
        row.level = 1;
        break;
    case Kind::line:
        row.role = QAccessible::ListItem;
        row.focusable = true;
        row.name = LineText::spoken(m_files.at(shown.file).hunks.at(shown.hunk).lines.at(shown.line));
        row.level = 1;
        break;
    case Kind::status:
        row.name = m_status == CommitDiffView::Status::loading ? QStringLiteral("Loading") : m_message;
        break;
    }
    return row;
}

// Does for the focused row what a click does, apart from the header's buttons: a listed file is
// handed to the history as scroll target, a header folds. False means the row has no action.
bool CommitDiffView::activateRow(int index) {
    if (index < 0 || index >= rowCount() || !m_history) return false;
    const Row& shown = m_rows[size_t(index)];
    if (shown.kind == Kind::fileListRow) {
        m_history->setScrollTarget(m_files.at(shown.file).newPath);
        return true;
    }
    if (shown.kind == Kind::fileHeader) {
        toggleFold(shown.file);
        return true;
    }
    return false;
}

// Lists a file header's buttons. The rectangles come from the same geometry call that click and
// toolTipAt use, so each stands where a press is recognised.
QList<PaintedRows::Control> CommitDiffView::rowControls(int index) const {
    if (index < 0 || index >= rowCount() || m_rows[size_t(index)].kind != Kind::fileHeader) return {};
    const FileDiff& file = m_files.at(m_rows[size_t(index)].file);
    const CommitFileView::Geometry where =
        CommitFileView::geometry(rowRect(m_rows[size_t(index)]), file, offersButtons());
    const bool folded = m_history && m_history->collapsedFiles().contains(file.newPath);
    QList<Control> controls;
    // Fold is always control 0. The numbers after it depend on which other buttons are present.
    controls.append({QAccessible::Button,
                     (folded ? QStringLiteral("Unfold ") : QStringLiteral("Fold ")) + file.newPath,
                     CommitFileView::foldLabel(folded), where.fold.toAlignedRect(), std::nullopt});
    if (!where.blame.isEmpty())
        controls.append({QAccessible::Button, QStringLiteral("Blame"), CommitFileView::blameHelp(),
                         where.blame.toAlignedRect(), std::nullopt});
    if (!where.history.isEmpty())
        controls.append({QAccessible::Button, QStringLiteral("History"), CommitFileView::historyHelp(),
                         where.history.toAlignedRect(), std::nullopt});
    return controls;
}

void CommitDiffView::pressControl(int index, int control) {
    const QList<Control> controls = rowControls(index);
    if (control < 0 || control >= controls.size()) return;
    // The same as a click at the middle of the button.
    click(QRectF(controls[control].rect).center());
}

// Empty for rows that neither list nor head a file, and for an index out of range, so the result
// of a failed hit test can be passed in directly.
QString CommitDiffView::pathOf(int index) const {
    if (index < 0 || index >= rowCount()) return {};
    const Row& shown = m_rows[size_t(index)];
    if (shown.kind != Kind::fileListRow && shown.kind != Kind::fileHeader) return {};
    return m_files.at(shown.file).newPath;
}

// Finds how far down the content a key stands: "top" is 0, otherwise it is the header of the file
// with that new path. Folded files are found too, since their headers remain.
std::optional<qreal> CommitDiffView::keyOffset(const QString& key) const {
    if (key == QLatin1String("top")) return 0;
    for (size_t index = 0; index < m_rows.size(); ++index)
        if (m_rows[index].kind == Row::Kind::fileHeader && m_files.at(m_rows[index].file).newPath == key)
            return contentRowRect(int(index)).top();
    return std::nullopt;
}

bool CommitDiffView::scrollToKey(const QString& key, bool animated) {
    const std::optional<qreal> offset = keyOffset(key);
    if (!offset) return false;
    // A scroll still running would overwrite the new position at its next step.
    m_animation->stop();
    // Files near the end cannot reach the top of the viewport: an offset of 730 with a maximum of
    // 500 scrolls to 500.
    const int target = std::clamp(int(std::round(*offset)), 0, verticalScrollBar()->maximum());
    if (!animated) {
        verticalScrollBar()->setValue(target);
        return true;
    }
    // Starts from the present position, so a scroll that interrupts another goes on without a
    // jump.
    m_animation->setStartValue(verticalScrollBar()->value());
    m_animation->setEndValue(target);
    m_animation->start();
    return true;
}

// Acts on a point in the viewport. A listed file or header also takes the keyboard focus, so arrow
// keys go on from the clicked row. On a header only the buttons act, and the rest of it does
// nothing more.
void CommitDiffView::click(const QPointF& point) {
    const int index = rowUnder(point);
    if (index < 0 || !m_history) return;
    const Row& row = m_rows[size_t(index)];
    if (row.kind == Row::Kind::fileListRow || row.kind == Row::Kind::fileHeader) painted().setFocusRow(index);
    if (row.kind == Row::Kind::fileListRow) {
        m_history->setScrollTarget(m_files.at(row.file).newPath);
        return;
    }
    if (row.kind != Row::Kind::fileHeader) return;
    const FileDiff& file = m_files.at(row.file);
    const CommitFileView::Geometry where = CommitFileView::geometry(rowRect(row), file, offersButtons());
    if (where.fold.contains(point)) {
        // The fold can come back through collapsedFilesChanged and rebuild m_rows, which leaves
        // row dangling, so it must not be read after this call.
        toggleFold(row.file);
    } else if (where.blame.contains(point)) {
        m_history->showFile(file.newPath, HistoryModel::FileTab::blame, std::nullopt);
    } else if (where.history.contains(point)) {
        m_history->showFile(file.newPath, HistoryModel::FileTab::changes, std::nullopt);
    }
}

// Works on a copy of the folded paths and hands it back to the model. The rows are not touched
// here; the model's signal leads to rebuildRows.
void CommitDiffView::toggleFold(int file) {
    if (!m_history) return;
    const QString path = m_files.at(file).newPath;
    QSet<QString> collapsed = m_history->collapsedFiles();
    // remove returns false when the path was not in the set, so one line covers both directions.
    if (!collapsed.remove(path)) collapsed.insert(path);
    m_history->setCollapsedFiles(collapsed);
}

// The text depends on the part under the point. Lines of code have a tip only when they lack a
// final newline, and an empty result makes viewportEvent hide any tip on show.
QString CommitDiffView::toolTipAt(const QPointF& point) const {
    const int index = rowUnder(point);
    if (index < 0) return {};
    const Row& row = m_rows[size_t(index)];
    if (row.kind == Row::Kind::fileListRow) return plainToolTip(m_files.at(row.file).newPath);
    if (row.kind == Row::Kind::fileHeader) {
        const FileDiff& file = m_files.at(row.file);
        const CommitFileView::Geometry where = CommitFileView::geometry(rowRect(row), file, offersButtons());
        if (where.fold.contains(point))
            return CommitFileView::foldLabel(m_history && m_history->collapsedFiles().contains(file.newPath));
        if (where.blame.contains(point)) return CommitFileView::blameHelp();
        if (where.history.contains(point)) return CommitFileView::historyHelp();
        if (where.path.contains(point)) return plainToolTip(CommitFileView::title(file));
    }
    if (row.kind == Row::Kind::line) {
        const DiffLine& line = m_files.at(row.file).hunks.at(row.hunk).lines.at(row.line);
        if (line.noNewlineAtEnd) return CommitLineText::noNewlineHelp();
    }
    return {};
}

// Lets the base class track the pointer and adds the hand cursor, text selection and tool tips.
// Cases that break still reach the base class at the end; mouse moves pass it on the way.
bool CommitDiffView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        // Both are read before the base class handles the move, because it may change hovered().
        // If no row is hovered before or after, both list rows are empty and nothing is marked.
        const int rowBefore = hovered();
        const std::optional<int> listRowBefore = hoveredListRow();
        const bool handled = PaintedListView::viewportEvent(event);
        // A listed file lights up only below the spacing above it, within the same row.
        if (hovered() == rowBefore && hoveredListRow() != listRowBefore) markForPaint(rowRect(hovered()));
        viewport()->setCursor(hoveredListRow() ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (m_selecting) {
            // Over a header or past the last row there is no text point, so the selection keeps
            // its last end until the drag reaches a line again.
            if (const std::optional<TextPoint> point =
                    textPointAt(static_cast<QMouseEvent*>(event)->position())) {
                m_cursor = point;
                redraw();
            }
        }
        return handled;
    }
    case QEvent::MouseButtonRelease:
        // Ends the drag only; the ends stay set, so the text remains selected for copying.
        m_selecting = false;
        break;
    case QEvent::Leave:
        viewport()->setCursor(Qt::ArrowCursor);
        break;
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        // Other buttons leave the selection alone, or a right click would clear it before the
        // context menu could offer to copy it.
        if (press->button() != Qt::LeftButton) break;
        clearSelection();
        // A press in the number and marker columns starts no selection. To the right of them
        // textPointAt may still find no line, and then no drag begins.
        if (press->position().x() >= CommitHunkView::textLeft()) {
            m_anchor = m_cursor = textPointAt(press->position());
            m_selecting = bool(m_anchor);
        }
        click(press->position());
        break;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, viewport());
        // Tool tips are dealt with here entirely and do not reach the base class.
        return true;
    }
    default:
        break;
    }
    return PaintedListView::viewportEvent(event);
}

// Turns a viewport point into a row and a character offset, or nothing if no line of code is
// there.
std::optional<CommitDiffView::TextPoint> CommitDiffView::textPointAt(const QPointF& point) const {
    const int index = rowUnder(point);
    if (index < 0 || m_rows[size_t(index)].kind != Row::Kind::line) return std::nullopt;
    // Distance from the start of the text, with sideways scrolling added back. If the text starts
    // at 100, x 150 scrolled by 40 gives 90. Zero or less means before the first character.
    const qreal x = point.x() - CommitHunkView::textLeft() + horizontalScrollBar()->value();
    return TextPoint{index, x <= 0 ? 0 : CommitLineText::offsetAt(displayText(index), x)};
}

// The row must be a line of code, as other kinds carry no line index. Selection offsets count
// characters of this displayed text, so they must not be applied to the raw line.
QString CommitDiffView::displayText(int row) const {
    const Row& line = m_rows[size_t(row)];
    return CommitLineText::displayText(m_files.at(line.file).hunks.at(line.hunk).lines.at(line.line).text);
}

// Gives the selected start and end within a row, with equal values for none. From row 4, offset 3,
// to row 6, offset 2, row 4 is selected from 3 to its end, row 5 whole and row 6 from 0 to 2. Rows
// inside the selection must be lines of code.
std::pair<int, int> CommitDiffView::selectedRange(int row) const {
    if (!m_anchor || !m_cursor || *m_anchor == *m_cursor) return {0, 0};
    // The anchor is where the drag began and may lie below the cursor, so the ends are put in
    // order first.
    const TextPoint first = std::min(*m_anchor, *m_cursor);
    const TextPoint last = std::max(*m_anchor, *m_cursor);
    if (row < first.row || row > last.row) return {0, 0};
    const int start = row == first.row ? first.offset : 0;
    const int end = row == last.row ? last.offset : int(displayText(row).size());
    return {start, end};
}

QString CommitDiffView::selectedText() const {
    if (!m_anchor || !m_cursor || *m_anchor == *m_cursor) return {};
    const TextPoint first = std::min(*m_anchor, *m_cursor);
    const TextPoint last = std::max(*m_anchor, *m_cursor);
    QStringList lines;
    for (int row = first.row; row <= last.row; ++row) {
        // Headers and dividers between the selected lines are left out and add no blank lines,
        // while an empty line of code keeps its place.
        if (m_rows[size_t(row)].kind != Row::Kind::line) continue;
        const auto [start, end] = selectedRange(row);
        lines.append(displayText(row).mid(start, end - start));
    }
    return lines.join(QLatin1Char('\n'));
}

void CommitDiffView::clearSelection() {
    // With nothing selected there is nothing to draw again, which keeps plain clicks and rebuilds
    // cheap.
    if (!m_anchor && !m_cursor) return;
    m_anchor.reset();
    m_cursor.reset();
    m_selecting = false;
    redraw();
}

void CommitDiffView::copySelection() const {
    const QString text = selectedText();
    // An empty selection leaves the clipboard as it was.
    if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

void CommitDiffView::keyPressEvent(QKeyEvent* event) {
    // The copy shortcut is always consumed here, even if there turns out to be nothing to copy.
    if (event->matches(QKeySequence::Copy)) {
        // With nothing selected, the focused file's path is what there is to copy.
        const QString path = pathOf(painted().focusRow());
        if (selectedText().isEmpty() && !path.isEmpty())
            QGuiApplication::clipboard()->setText(path);
        else
            copySelection();
        return;
    }
    PaintedListView::keyPressEvent(event);
}

// Selected text comes before the path: Copy Path is offered only on a file's row with nothing
// selected. With neither, no menu opens.
void CommitDiffView::contextMenuEvent(QContextMenuEvent* event) {
    const QPoint point = painted().menuPoint(event);
    const QPoint global = painted().menuGlobalPos(event);
    // Held as a string of its own, because the menu runs an event loop in which the rows may be
    // rebuilt.
    const QString path = pathOf(rowUnder(point));
    if (!path.isEmpty() && selectedText().isEmpty()) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("Copy Path"), this,
                       [path] { QGuiApplication::clipboard()->setText(path); });
        menu.exec(global);
        return;
    }
    if (selectedText().isEmpty()) return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), QKeySequence::Copy, this, &CommitDiffView::copySelection);
    menu.exec(global);
}

} // namespace corvask
