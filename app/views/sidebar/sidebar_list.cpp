/*
 * Shows the sidebar's sections as one flat run of painted rows. rebuild() reads the model through
 * the sidebar and fills m_items, where each item has a kind, a height and an index into the list
 * for its kind; painting, clicks, menus, tooltips and lookups all go back through those items.
 * Changes only mark the rows dirty and queue a rebuild, and ensureRows() brings them up to date
 * early when something reads them first. The filter field, its clear button and the send button
 * are real widgets laid over their rows, so they are placed again after each rebuild, scroll and
 * resize. What a click or key does to the model is left to the sidebar and the row helpers.
 */
#include "app/views/sidebar/sidebar_list.h"

#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/ui/font.h"
#include "app/ui/minute_ticker.h"
#include "app/ui/plain_tool_tip.h"
#include "app/ui/row_hover.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "app/views/common/file_row.h"
#include "app/views/common/note_row.h"
#include "app/views/common/send_notes_button.h"
#include "app/views/sidebar/sidebar.h"
#include "kit/history/relative_time.h"
#include "kit/review/note_groups.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>

namespace corvask {

namespace {

constexpr qreal inset = 8;
constexpr qreal gap = 2;
constexpr qreal rowPaddingX = 6;
constexpr qreal rowPaddingY = 3;
constexpr qreal filterPaddingX = 8;
constexpr qreal filterPaddingY = 5;

qreal lineHeight(TextStyle style) {
    return QFontMetricsF(Font::style(style)).height();
}

// Text height plus 4 and 5 of padding above and below: a 16 high line makes a 30 high well. The
// row in rebuild() is 4 higher still, and that part is left blank under the well.
qreal filterWellHeight() {
    return lineHeight(TextStyle::callout) + 4 + 2 * filterPaddingY;
}

// An invalid date gives an empty string, which measures 0 wide, so the row's other text gets the
// space. The current time comes from the ticker, whose tick repaints the viewport.
QString relativeTime(const QDateTime& date) {
    return date.isValid() ? RelativeTime::string(date, MinuteTicker::shared().now(), QLocale()) : QString();
}

} // namespace

SidebarList::SidebarList(Sidebar* sidebar) : PaintedListView(sidebar), m_sidebar(sidebar) {
    setObjectName(QStringLiteral("sidebarList"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    setScrollStep(20);
    // The last row's gap is part of the bottom inset.
    setContentMargins(QMargins(inset, inset, inset, inset - gap));
    setRowSpacing(gap);
    // The focused file can change from outside the list, so the list follows the model's signal
    // and not just its own clicks.
    connect(&ReviewState::of(*sidebar->model()), &ReviewState::focusedFileChanged, this,
            &SidebarList::followFocusedFile);

    // A child of the viewport, not of the list, so it is clipped with the rows and its geometry is
    // in viewport coordinates.
    m_filterField = new QLineEdit(viewport());
    m_filterField->setObjectName(QStringLiteral("sidebarFilter"));
    m_filterField->setPlaceholderText(QStringLiteral("Filter files"));
    m_filterField->setAccessibleName(QStringLiteral("Filter files"));
    m_filterField->setFrame(false);
    m_filterField->setFont(Font::style(TextStyle::callout));
    // The well behind it is painted by the list.
    QPalette clear = m_filterField->palette();
    clear.setBrush(QPalette::Base, Qt::transparent);
    m_filterField->setPalette(clear);
    m_filterField->hide();
    // Typing goes to the sidebar, which holds the filter; rebuild() writes it back into the field
    // only when the two differ.
    connect(m_filterField, &QLineEdit::textChanged, sidebar, &Sidebar::setFilter);

    m_clearButton = new QToolButton(viewport());
    m_clearButton->setObjectName(QStringLiteral("clearFilter"));
    m_clearButton->setAccessibleName(QStringLiteral("Clear filter"));
    m_clearButton->setToolTip(QStringLiteral("Clear filter"));
    m_clearButton->setAutoRaise(true);
    m_clearButton->setCursor(Qt::ArrowCursor);
    m_clearButton->setIcon(
        Symbols::icon(QStringLiteral("xmark.circle.fill"), Color::inkTertiary, m_clearButton));
    m_clearButton->setIconSize(QSize(12, 12));
    m_clearButton->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_clearButton->hide();
    connect(m_clearButton, &QToolButton::clicked, sidebar, [sidebar] { sidebar->setFilter(QString()); });

    m_sendNotes = new SendNotesButton(sidebar->model(), {}, viewport());

    MinuteTicker& ticker = MinuteTicker::shared();
    // A repaint is enough here: the relative times are worked out while painting and no row height
    // depends on them.
    connect(&ticker, &MinuteTicker::ticked, viewport(), qOverload<>(&QWidget::update));
}

// The item's row number is its position in m_items, so rows and items match one to one. The index
// points into m_files, m_headers, m_notes and so on by kind; filter and send rows have no list and
// pass 0.
void SidebarList::append(Kind kind, qreal height, int index) {
    m_items.push_back({kind, int(m_items.size()), height, index});
}

// For changes that may touch anything: the notes are read in full at the next rebuild, and a
// single change waiting to be followed is dropped because the full read covers it.
void SidebarList::scheduleRebuild() {
    m_gathersNotes = true;
    m_noteChange.reset();
    queueRebuild();
}

void SidebarList::scheduleRebuildForRecord() {
    const std::optional<NoteChange>& change = ReviewState::of(*m_sidebar->model()).noteChange();
    // One note's change at a time: a second before the rebuild, or any other, gathers them again.
    if (!change || m_gathersNotes || m_noteChange) return scheduleRebuild();
    // Kept as a copy, because the rebuild runs later and the model's own value may have changed by
    // then.
    m_noteChange = change;
    queueRebuild();
}

void SidebarList::queueRebuild() {
    // Many changes in one turn of the event loop end in a single rebuild. If an event needs the
    // rows before the queued call arrives, ensureRows() rebuilds at once and the queued call then
    // finds nothing dirty.
    if (m_dirty) return;
    m_dirty = true;
    QMetaObject::invokeMethod(this, &SidebarList::ensureRows, Qt::QueuedConnection);
    viewport()->update();
}

// Const so that lookups such as fileRect() and header() can bring the rows up to date before they
// read them.
void SidebarList::ensureRows() const {
    if (m_dirty) const_cast<SidebarList*>(this)->rebuild();
}

void SidebarList::rebuild() {
    // Cleared first, so that a change raised by the work below can queue another rebuild, and an
    // ensureRows() reached from inside returns at once and does not recurse.
    m_dirty = false;
    RepositoryState* model = m_sidebar->model();
    m_items.clear();
    m_files.clear();
    const ReviewState& review = ReviewState::of(*model);
    // Notes are gathered in full the first time or when asked for. Otherwise the kept counts and
    // groups are adjusted by the one recorded change, and the groups alone are read again if that
    // change cannot be followed.
    if (m_gathersNotes || !m_noteReads) {
        m_noteReads = NoteReads{review.fileNoteCounts(), review.noteGroups()};
    } else if (m_noteChange) {
        review.followFileNoteCounts(m_noteReads->counts, *m_noteChange);
        if (!review.followNoteGroups(m_noteReads->groups, *m_noteChange))
            m_noteReads->groups = review.noteGroups();
    }
    m_gathersNotes = false;
    m_noteChange.reset();
    m_headers.clear();
    m_texts.clear();
    m_commits.clear();
    m_notes.clear();
    m_discards.clear();
    // One slot per changed file plus 16 for headers and the like. It is only a starting size;
    // commits, notes and discards may grow the vector beyond it.
    m_items.reserve(size_t(ChangesState::of(*model).changes().size()) + 16);

    const qreal callout = lineHeight(TextStyle::callout);
    const QList<FileChanges>& changes = ChangesState::of(*model).changes();
    QList<FileChanges> toReview;
    QList<FileChanges> viewed;
    m_sidebar->splitVisible(toReview, viewed);
    const bool filterShown = Sidebar::showsFilter(changes.size());
    // The filter row depends on the number of changed files, not on how many match, so the field
    // stays while a filter hides them all. Its own "No files match." then stands in for the
    // sidebar's empty text.
    if (filterShown) {
        append(Kind::filter, filterWellHeight() + 4, 0);
        if (toReview.isEmpty() && viewed.isEmpty()) {
            m_texts.append(QStringLiteral("No files match."));
            append(Kind::text, callout, int(m_texts.size() - 1));
        }
    } else if (const std::optional<QString> empty = m_sidebar->emptyText()) {
        m_texts.append(*empty);
        // Text is drawn at the bottom of its row, so the extra 8 becomes space above it. The "No
        // files match." row needs none, as the filter row already ends in blank space.
        append(Kind::text, callout + 8, int(m_texts.size() - 1));
    }

    // Two heights serve every row: with or without a folder line.
    const qreal topLevelRow = FileRow::height(false) + 2 * rowPaddingY;
    // A path with a slash, such as src/main.cpp, gets this height; one without, such as README.md,
    // gets the shorter row.
    const qreal nestedRow = FileRow::height(true) + 2 * rowPaddingY;
    // Adds one section: a header and then its files, or nothing at all when there are none. The
    // header's action holds a guarded pointer, since a menu made from it may outlast the sidebar.
    const auto addFiles = [&](const QString& title, const QList<FileChanges>& files, bool markViewed) {
        if (files.isEmpty()) return;
        QPointer<Sidebar> owner = m_sidebar;
        m_headers.append(Sidebar::sectionHeader(
            title, files.size(), std::nullopt,
            {{markViewed ? QStringLiteral("Mark All as Viewed") : QStringLiteral("Mark All as Not Viewed"),
              false, [owner, markViewed] {
                  if (owner) owner->markAll(markViewed);
              }}}));
        append(Kind::header, SectionHeader::height(), int(m_headers.size() - 1));
        // Both sections share m_files, so the second goes on where the first ended: with 3 files
        // to review and 2 viewed, the viewed rows get indexes 3 and 4.
        const qsizetype first = m_files.size();
        // Shared with the model's list where it is all of it.
        if (m_files.isEmpty())
            m_files = files;
        else
            m_files += files;
        for (qsizetype i = first; i < m_files.size(); ++i)
            append(Kind::file, m_files.at(i).path().contains(QLatin1Char('/')) ? nestedRow : topLevelRow,
                   int(i));
    };
    addFiles(QStringLiteral("To review"), toReview, true);
    addFiles(QStringLiteral("Viewed"), viewed, false);

    m_commits = HistoryState::of(*model).commits();
    if (!m_commits.isEmpty()) {
        m_headers.append(
            Sidebar::sectionHeader(QStringLiteral("Commits"), m_commits.size(), std::nullopt, {}));
        append(Kind::header, SectionHeader::height(), int(m_headers.size() - 1));
        for (int i = 0; i < m_commits.size(); ++i)
            append(Kind::commit, callout + 2 * rowPaddingY, i);
    }

    const NoteGroups& groups = m_noteReads->groups;
    const qreal noteHeight = NoteRow::height();
    QList<ReviewNote> unsent;
    if (!groups.open.isEmpty()) {
        m_headers.append(Sidebar::sectionHeader(QStringLiteral("Open notes"), groups.open.size(),
                                                std::nullopt, m_sidebar->openNotesActions(groups.open)));
        append(Kind::header, SectionHeader::height(), int(m_headers.size() - 1));
        // Shared with the groups, not copied: a rebuild follows every change of the record.
        m_notes = groups.open;
        // Open notes can have another status than open, and only those with it are offered for
        // sending. When all have it, the whole list is shared and no note is copied.
        bool allUnsent = true;
        for (qsizetype i = 0; i < groups.open.size(); ++i) {
            append(Kind::note, noteHeight, int(i));
            allUnsent = allUnsent && groups.open[i].status == ReviewNote::Status::open;
        }
        if (allUnsent)
            unsent = groups.open;
        else
            for (const ReviewNote& note : groups.open)
                if (note.status == ReviewNote::Status::open) unsent.append(note);
        // The 4 extra is the space that placeSendNotes() leaves above the button.
        if (!unsent.isEmpty()) append(Kind::sendNotes, m_sendNotes->sizeHint().height() + 4, 0);
    }
    // The one section here with an expanded state. Collapsed, it keeps its header with the full
    // count and adds no note rows.
    if (!groups.outdated.isEmpty()) {
        m_headers.append(Sidebar::sectionHeader(QStringLiteral("Outdated"), groups.outdated.size(),
                                                m_sidebar->showsOutdated(),
                                                m_sidebar->outdatedActions(groups.outdated)));
        append(Kind::header, SectionHeader::height(), int(m_headers.size() - 1));
        if (m_sidebar->showsOutdated())
            for (const ReviewNote& note : groups.outdated) {
                // Appended after the open notes already in m_notes, hence the index from its size:
                // with 2 open notes the first outdated one is at 2.
                m_notes.append(note);
                append(Kind::note, noteHeight, int(m_notes.size() - 1));
            }
    }

    const QList<DiscardRecord> discards = ReviewState::of(*model).discards();
    if (!discards.isEmpty()) {
        // The header counts every discard, while the rows below may be only the newest ones.
        m_headers.append(Sidebar::sectionHeader(QStringLiteral("Discarded"), discards.size(), std::nullopt,
                                                m_sidebar->discardActions(discards.size())));
        append(Kind::header, SectionHeader::height(), int(m_headers.size() - 1));
        m_discards = m_sidebar->listedDiscards(discards);
        // The row mixes callout and caption text, so the taller of the two sets its height.
        const qreal height = std::max(callout, lineHeight(TextStyle::caption)) + 2 * rowPaddingY;
        for (int i = 0; i < m_discards.size(); ++i)
            append(Kind::discard, height, i);
    }

    m_filterField->setVisible(filterShown);
    // Written only when it differs, since setting the text moves the cursor to the end and would
    // disturb someone typing in the middle.
    if (filterShown && m_filterField->text() != m_sidebar->filter())
        m_filterField->setText(m_sidebar->filter());
    m_sendNotes->setNotes(unsent);
    // Rounded where each row ends, so the rows lie within half a pixel of their exact heights' sum.
    m_rowHeights.clear();
    m_rowHeights.reserve(m_items.size());
    qreal end = 0;
    int laidOut = 0;
    for (const Item& item : m_items) {
        end += item.height + gap;
        // Three rows of 21.4 with the gap of 2 end at 23.4, 46.8 and 70.2, rounded to 23, 47 and
        // 70. Their heights become 21, 22 and 21, a sum of 64 against the exact 64.2; rounding
        // each height alone would let the error grow with every row.
        const int next = qRound(end);
        m_rowHeights.push_back(next - laidOut - int(gap));
        laidOut = next;
    }
    // Comes after m_rowHeights is complete, because heightOfRow() answers from it, and before the
    // widgets are placed, because their positions come from the new rows' rectangles.
    rowsChanged();
    placeFilter();
    placeSendNotes();
    followFocusedFile();
}

// Content y is viewport y plus this value. Rectangles from itemRect() are in content coordinates;
// mouse positions and child widgets are in viewport coordinates.
qreal SidebarList::offset() const {
    return verticalScrollBar()->value();
}

QRectF SidebarList::itemRect(const Item& item) const {
    return contentRowRect(item.row);
}

int SidebarList::heightOfRow(int index) const {
    return m_rowHeights[size_t(index)];
}

// Null when the path has no row, for example because the filter hides it.
QRectF SidebarList::fileRect(const QString& path) const {
    ensureRows();
    for (const Item& item : m_items)
        if (item.kind == Kind::file && m_files.at(item.index).path() == path) return itemRect(item);
    return {};
}

// The pointer leads into m_headers and is good only until the next rebuild; null when no section
// has that title now.
const SectionHeader* SidebarList::header(const QString& title) const {
    ensureRows();
    for (const SectionHeader& header : m_headers)
        if (header.title == title) return &header;
    return nullptr;
}

// Takes a content point, so callers add the offset first. Scrolled by 100, a click at viewport y
// 30 arrives as 130 and is turned back into 30 for rowAt(). The result points into m_items and
// does not survive a rebuild.
const SidebarList::Item* SidebarList::itemAt(const QPointF& point) const {
    ensureRows();
    const int index = rowAt((point - QPointF(0, offset())).toPoint());
    return index >= 0 ? &m_items[size_t(index)] : nullptr;
}

void SidebarList::placeFilter() {
    // Spares the search through the items on each scroll when there is no filter to place.
    if (!m_filterField->isVisible() && !m_clearButton->isVisible() && m_sidebar->filter().isEmpty()) return;
    const auto filter = std::find_if(m_items.cbegin(), m_items.cend(),
                                     [](const Item& item) { return item.kind == Kind::filter; });
    if (filter == m_items.cend()) {
        m_clearButton->hide();
        return;
    }
    // The same well as paintRow() draws, moved into viewport coordinates. A change to one needs
    // the same change in the other, or the field slips out of its background.
    const QRectF well = itemRect(*filter).adjusted(2, 0, -2, -4).translated(0, -offset());
    const qreal symbol = 14;
    const QRectF inner =
        well.adjusted(filterPaddingX + symbol + 6, filterPaddingY, -filterPaddingX, -filterPaddingY);
    const bool clearable = !m_sidebar->filter().isEmpty();
    // The button is 16 wide with 6 before it, so the field gives up 22 while there is something to
    // clear and takes them back once the filter is empty.
    const qreal clearWidth = clearable ? 16 + 6 : 0;
    m_filterField->setGeometry(
        QRectF(inner.left(), inner.top(), inner.width() - clearWidth, inner.height()).toRect());
    m_clearButton->setVisible(clearable);
    if (clearable)
        m_clearButton->setGeometry(QRectF(inner.right() - 16, inner.center().y() - 8, 16, 16).toRect());
}

// Does nothing when the file has no row.
void SidebarList::scrollToFile(const QString& path) {
    ensureRows();
    for (const Item& item : m_items)
        if (item.kind == Kind::file && m_files.at(item.index).path() == path) return scrollToRow(item.row);
}

void SidebarList::resizeEvent(QResizeEvent* event) {
    // The base class goes first, so that the widgets are placed from row rectangles of the new
    // size.
    PaintedListView::resizeEvent(event);
    placeFilter();
    placeSendNotes();
}

void SidebarList::placeSendNotes() {
    const auto item = std::find_if(m_items.cbegin(), m_items.cend(),
                                   [](const Item& each) { return each.kind == Kind::sendNotes; });
    // Without unsent notes there is no row for the button, and its geometry is left alone.
    if (item == m_items.cend()) return;
    const QRectF rect = itemRect(*item).adjusted(6, 4, -6, 0).translated(0, -offset());
    m_sendNotes->setGeometry(rect.toRect());
}

void SidebarList::scrollContentsBy(int dx, int dy) {
    PaintedListView::scrollContentsBy(dx, dy);
    placeFilter();
    placeSendNotes();
}

// Rows are current by now, because viewportEvent() calls ensureRows() before it passes on a paint
// event. The rectangle handed in is not used; the item's content rectangle is, with the painter
// shifted by the offset to match.
void SidebarList::paintRow(QPainter& painter, int index, const QRect&) {
    const Item& item = m_items[size_t(index)];
    RepositoryState* model = m_sidebar->model();
    const QRectF rect = itemRect(item);
    const bool isHovered = index == hovered();
    // Drawn where the row lies in the content, like the clicks and tooltips that read it.
    painter.save();
    painter.translate(0, -offset());
    painter.setRenderHint(QPainter::Antialiasing);
    switch (item.kind) {
    case Kind::filter: {
        const QRectF well = rect.adjusted(2, 0, -2, -4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::color(Color::well, this));
        painter.drawRoundedRect(well, 6, 6);
        const qreal symbol = 14;
        Symbols::paint(&painter,
                       QRectF(well.left() + filterPaddingX, well.center().y() - symbol / 2, symbol, symbol),
                       QStringLiteral("line.3.horizontal.decrease"), Tokens::color(Color::inkTertiary, this));
        break;
    }
    case Kind::text:
        painter.setFont(Font::style(TextStyle::callout));
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignBottom, m_texts[item.index]);
        break;
    case Kind::header:
        m_headers[item.index].paint(&painter, rect, this);
        break;
    case Kind::file: {
        const FileChanges& file = m_files.at(item.index);
        RowHover::paint(&painter, rect, ReviewState::of(*model).focusedFile() == file.path(), isHovered,
                        this);
        // A path without an entry in the counts gets the default value.
        FileRow(*model, file, m_noteReads->counts.value(file.path()))
            .paint(&painter, rect.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY), this);
        break;
    }
    case Kind::commit: {
        const CommitSummary& commit = m_commits[item.index];
        // Highlighted while the view shows the changes since this very commit.
        RowHover::paint(&painter, rect, ReviewState::of(*model).roundView() == RoundView::sinceCommit(commit),
                        isHovered, this);
        const QRectF inner = rect.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
        QFont hash = Font::codeSmall();
        painter.setFont(hash);
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        const qreal hashWidth = QFontMetricsF(hash).horizontalAdvance(commit.hash);
        painter.drawText(QRectF(inner.left(), inner.top(), hashWidth, inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, commit.hash);
        const QFont caption2 = Font::style(TextStyle::caption2);
        const QString time = relativeTime(commit.date);
        const qreal timeWidth = QFontMetricsF(caption2).horizontalAdvance(time);
        painter.setFont(caption2);
        painter.drawText(QRectF(inner.right() - timeWidth, inner.top(), timeWidth, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, time);
        const QFont callout = Font::style(TextStyle::callout);
        painter.setFont(callout);
        painter.setPen(Tokens::color(Color::inkSecondary, this));
        // Hash and time are measured first and the subject gets the rest, less 8 before it and 4
        // after: 260 of inner width with a 50 wide hash and a 40 wide time leaves 158.
        const QRectF subject(inner.left() + hashWidth + 8, inner.top(),
                             std::max<qreal>(0, inner.width() - hashWidth - timeWidth - 8 - 4),
                             inner.height());
        painter.drawText(subject, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(callout).elidedText(commit.subject, Qt::ElideRight, subject.width()));
        break;
    }
    case Kind::note:
        NoteRow::paint(&painter, rect, m_notes.at(item.index),
                       ReviewState::of(*model).focusedNote() == m_notes.at(item.index).id, isHovered, this);
        break;
    case Kind::discard: {
        const DiscardRecord& record = m_discards[item.index];
        const QRectF inner = rect.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
        const QFont caption = Font::style(TextStyle::caption);
        const QString restore = QStringLiteral("Restore");
        // clickAt() measures the same word in the same font to find the clickable part, so word
        // and font must change in both places.
        const qreal restoreWidth = QFontMetricsF(caption).horizontalAdvance(restore);
        painter.setFont(caption);
        painter.setPen(Tokens::color(Color::accent, this));
        painter.drawText(QRectF(inner.right() - restoreWidth, inner.top(), restoreWidth, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, restore);
        const QFont caption2 = Font::style(TextStyle::caption2);
        const QString time = relativeTime(record.date);
        const qreal timeWidth = QFontMetricsF(caption2).horizontalAdvance(time);
        const qreal timeRight = inner.right() - restoreWidth - 8;
        painter.setFont(caption2);
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(QRectF(timeRight - timeWidth, inner.top(), timeWidth, inner.height()),
                         Qt::AlignRight | Qt::AlignVCenter, time);
        const QFont callout = Font::style(TextStyle::callout);
        painter.setFont(callout);
        painter.setPen(Tokens::color(Color::inkSecondary, this));
        // Laid out from the right: in 260 of inner width, a 44 wide "Restore" puts the end of the
        // time at 208, a 30 wide time starts at 178, and the name keeps 170. The floor of 0 serves
        // narrow lists.
        const qreal nameWidth = std::max<qreal>(0, timeRight - timeWidth - 8 - inner.left());
        painter.drawText(QRectF(inner.left(), inner.top(), nameWidth, inner.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         FileRow::shownName(FileRow::name(record.path), nameWidth));
        break;
    }
    // Nothing to paint, as the button widget covers this row.
    case Kind::sendNotes:
        break;
    }
    painter.restore();
}

// Takes a viewport point and turns it into a content point once, so that all hit tests below
// compare it with content rectangles.
void SidebarList::clickAt(const QPointF& viewportPoint) {
    ensureRows();
    const QPointF point = viewportPoint + QPointF(0, offset());
    const Item* item = itemAt(point);
    if (!item) return;
    const QRectF rect = itemRect(*item);
    const QRectF inner = rect.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY);
    switch (item->kind) {
    case Kind::file: {
        // A copy, so that the calls below work on a file of their own even if they lead to m_files
        // being filled again.
        const FileChanges file = m_files.at(item->index);
        const FileRow row(*m_sidebar->model(), file);
        // The toggle counts only where the row shows one; a click anywhere else in the row focuses
        // the file.
        if (row.showsToggle() && row.toggleRect(inner).contains(point))
            m_sidebar->toggleStage(file);
        else
            m_sidebar->focusFile(file.path());
        break;
    }
    case Kind::header: {
        const SectionHeader header = m_headers[item->index];
        // Only the Outdated header has an expanded value, which is why the disclosure can flip
        // showsOutdated directly.
        if (header.expanded && header.disclosureRect(rect).contains(point)) {
            m_sidebar->setShowsOutdated(!*header.expanded);
        } else if (header.menuRect(rect).adjusted(-4, -4, 4, 4).contains(point)) {
            QMenu* menu = header.menu(this);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // The hit area is 4 wider on each side than the drawn menu symbol, but the menu opens
            // under the symbol itself, brought back to viewport coordinates before mapping to the
            // screen.
            const QRectF anchor = header.menuRect(rect).translated(0, -offset());
            menu->popup(viewport()->mapToGlobal(anchor.bottomLeft().toPoint()));
        }
        break;
    }
    case Kind::commit:
        m_sidebar->showChangesSinceCommit(m_commits[item->index]);
        break;
    case Kind::discard: {
        const qreal restoreWidth =
            QFontMetricsF(Font::style(TextStyle::caption)).horizontalAdvance(QStringLiteral("Restore"));
        // There is no right limit, so the row's padding counts as well: with the inner edge at 280
        // and a 44 wide word, x from 234 on restores. The rest of the row does nothing.
        if (point.x() >= inner.right() - restoreWidth - 2) m_sidebar->restoreDiscard(m_discards[item->index]);
        break;
    }
    case Kind::note:
        NoteRow::click(*m_sidebar->model(), m_notes.at(item->index));
        break;
    case Kind::filter:
    case Kind::text:
    case Kind::sendNotes:
        break;
    }
}

void SidebarList::mousePressEvent(QMouseEvent* event) {
    ensureRows();
    if (event->button() == Qt::RightButton) {
        // The file whose menu opens is the one the keys go on from, as a left click makes it.
        const Item* item = itemAt(event->position() + QPointF(0, offset()));
        if (item && item->kind == Kind::file) m_sidebar->focusFile(m_files.at(item->index).path());
    }
    if (event->button() != Qt::LeftButton) {
        PaintedListView::mousePressEvent(event);
        return;
    }
    // A left click acts on the press, and the base class does not see it.
    clickAt(event->position());
}

void SidebarList::contextMenuEvent(QContextMenuEvent* event) {
    ensureRows();
    const Item* item = itemAt(QPointF(painted().menuPoint(event)) + QPointF(0, offset()));
    if (!item) return;
    QMenu* menu = nullptr;
    // A header without actions, like Commits, opens no menu; neither do the filter, text and send
    // rows.
    if (item->kind == Kind::header && !m_headers[item->index].actions.isEmpty())
        menu = m_headers[item->index].menu(this);
    else if (item->kind == Kind::file)
        menu = m_sidebar->fileMenu(m_files.at(item->index), this);
    else if (item->kind == Kind::commit)
        menu = m_sidebar->commitMenu(m_commits[item->index], this);
    else if (item->kind == Kind::discard)
        menu = m_sidebar->discardMenu(m_discards[item->index], this);
    else if (item->kind == Kind::note)
        menu = NoteRow::menu(m_sidebar->model(), m_notes.at(item->index), this);
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(painted().menuGlobalPos(event));
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
    ensureRows();
    // Keypad keys carry this modifier, and on macOS the arrow keys do too; left in, it would make
    // them fail the plain test.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        (plain || modifiers == Qt::ControlModifier)) {
        // Up and Down work plain or with Control, and the second argument is true with Control.
        // When there is nowhere to move the event is ignored, so a parent widget can still use it.
        if (moveKeyboard(event->key() == Qt::Key_Up ? -1 : 1, !plain))
            event->accept();
        else
            event->ignore();
        return;
    }
    // If the focused row has nothing to activate, the key goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain &&
        activateRow(painted().focusRow())) {
        event->accept();
        return;
    }
    PaintedListView::keyPressEvent(event);
}

bool SidebarList::viewportEvent(QEvent* event) {
    // Every viewport event passes here first, paint and mouse included, so the handlers behind it
    // find rows that match the model.
    ensureRows();
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF point = QPointF(help->pos()) + QPointF(0, offset());
        // Stays unset between rows and on rows without help, which hides a tooltip left from the
        // previous row. A header has help only over its menu symbol.
        std::optional<QString> text;
        if (const Item* item = itemAt(point)) {
            const QRectF rect = itemRect(*item);
            if (item->kind == Kind::file)
                text = FileRow(*m_sidebar->model(), m_files.at(item->index),
                               m_noteReads->counts.value(m_files.at(item->index).path()))
                           .help(rect.adjusted(rowPaddingX, rowPaddingY, -rowPaddingX, -rowPaddingY), point);
            else if (item->kind == Kind::commit)
                text = m_commits[item->index].subject +
                       QStringLiteral("\nClick to show what changed after this commit.");
            else if (item->kind == Kind::header && m_headers[item->index].menuRect(rect).contains(point))
                text = m_headers[item->index].menuLabel();
        }
        if (text)
            QToolTip::showText(help->globalPos(), plainToolTip(*text), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return PaintedListView::viewportEvent(event);
}

} // namespace corvask
