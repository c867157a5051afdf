/*
 * Paints the rows of the diff that are in view, straight onto the viewport. A paint first settles
 * the rows, their heights and the widgets laid over them, then walks down from the row at the
 * scroll position and hands each one to a branch chosen by its kind. What must lie on top comes
 * after the rows: the focus mark, the pinned file header and the build progress. Hover, text
 * selection and header opacity are read here and not changed, and rectangles for buttons come from
 * the same targetRect() lookups that the accessibility rows use.
 */
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/ui/flat_button.h"
#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/views/review/diff_area.h"
#include "kit/git/diff_scope.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace corvask {

namespace {

// The weight goes on a copy of the style's font. The empty state's title is both measured and
// painted with a font made here, so the two calls must ask for the same style and weight.
QFont weighted(TextStyle style, QFont::Weight weight) {
    QFont font = Font::style(style);
    font.setWeight(weight);
    return font;
}

} // namespace

// The four calls before the painter have to keep their order and come first: rows must exist
// before they can be measured, and measuring can change heights, which moves the offsets that the
// widgets and the loop below are placed by. Without rows, only the background is drawn and nothing
// further is scheduled.
void DiffArea::paintEvent(QPaintEvent*) {
    ensureRows();
    measureVisibleRows();
    placeImageDiffs();
    placeNoteWidgets();
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Tokens::color(Color::raised, this));
    if (m_built.empty()) return;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int width = viewport()->width();
    // The focused hunk carries an accent edge down its header and lines.
    const std::optional<HunkStop>& focused = ReviewState::of(*m_model).focusedHunk();
    const QColor edge = Tokens::color(Color::accent, this);
    // The bound is laidOutRows(), not the number of rows, because rows can exist before they have
    // an offset. A row's top is its offset less the scroll value, so with a scroll value of 1000 a
    // row at 980 is drawn from y = -20 and its upper part is cut off by the viewport.
    for (int row = nearestRowAt(top); row < laidOutRows() && offsetOf(row) < bottom; ++row) {
        const QRect rect(0, int(offsetOf(row) - top), width, rowHeightOf(row));
        paintRow(painter, row, rect);
        // Filled after paintRow(), since the row's own background would otherwise cover the three
        // pixels. Neighbouring rows of the hunk each add their piece, which together form one
        // unbroken edge.
        if (inFocusedHunk(m_built.row(row), focused))
            painter.fillRect(rect.x(), rect.y(), 3, rect.height(), edge);
    }
    painted().paintFocus(painter);

    const int file = pinnedFile();
    // The pinned header goes over rows already painted, as they scroll beneath it. Note widgets
    // are children of the viewport and would show above this painting, which is why
    // placeNoteWidgets() masks them at the header's foot.
    if (file >= 0) paintFileHeader(painter, file, pinnedHeaderRect(file));
    if (isBuilding()) paintBuildProgress(painter);
    scheduleLayoutAhead();
}

void DiffArea::paintBuildProgress(QPainter& painter) {
    // A line along the bottom edge, filled as far as the rows are built, under a caption.
    const QRect edge = viewport()->rect();
    // QRect::bottom() is the last row inside the rectangle, so bottom() - 2 with a height of 3
    // ends exactly on the edge: in a viewport 600 high the track covers y = 597 to 599.
    const QRect track(edge.left(), edge.bottom() - 2, edge.width(), 3);
    painter.fillRect(track, Tokens::color(Color::well, this));
    painter.fillRect(QRect(track.topLeft(), QSize(int(track.width() * buildProgress()), track.height())),
                     Tokens::color(Color::accent, this));
    painter.setFont(Font::style(TextStyle::caption));
    // The percentage is cut, not rounded: progress of 0.999 reads 99%, and 100% appears once the
    // progress is really 1.
    const QString text = QStringLiteral("Loading the diff… %1%").arg(int(buildProgress() * 100));
    // The label is the text plus 6 pixels on both sides, ends 14 pixels short of the right edge
    // and stops 6 pixels above the track. Its width and height use the painter's metrics, so the
    // caption font has to be set before this.
    const QRect label(edge.right() - 14 - painter.fontMetrics().horizontalAdvance(text) - 12,
                      track.top() - 6 - painter.fontMetrics().height() - 6,
                      painter.fontMetrics().horizontalAdvance(text) + 12, painter.fontMetrics().height() + 6);
    painter.fillRect(label, Tokens::color(Color::raised, this));
    painter.setPen(Tokens::color(Color::inkSecondary, this));
    painter.drawText(label, Qt::AlignCenter, text);
}

// Each kind fills its own background where it needs one; a kind that fills nothing leaves the
// raised colour that paintEvent() laid down. The switch has no default, so a new row kind needs a
// case here to be drawn.
void DiffArea::paintRow(QPainter& painter, int rowIndex, const QRect& rect) {
    const Row& row = m_built.row(rowIndex);
    switch (row.kind) {
    case RowKind::errorText:
        painter.setFont(Font::style(TextStyle::body));
        painter.setPen(Tokens::color(Color::negative, this));
        painter.drawText(rect.adjusted(14, 14, -14, -14), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         OperationStatus::of(*m_model).errorMessage().value_or(QString()));
        break;
    case RowKind::fileHeader:
        paintFileHeader(painter, row.file, rect);
        break;
    case RowKind::notice: {
        const DiffBody& body = m_built.entry(row.file).body;
        const bool hot = m_hovered.row == rowIndex;
        // A large diff's notice gets a filled box and larger text, and hovering swaps its fill;
        // the other notices stay bare until hovered.
        if (body.kind == DiffBody::Kind::largeDiff) {
            painter.fillRect(rect, Tokens::color(hot ? Color::hoverFill : Color::well, this));
            painter.setFont(Font::style(TextStyle::callout));
            painter.setPen(Tokens::color(Color::inkTertiary, this));
            painter.drawText(rect.adjusted(14, 14, -14, -14), Qt::AlignLeft | Qt::AlignVCenter, body.text);
            break;
        }
        if (hot) painter.fillRect(rect, Tokens::color(Color::hoverFill, this));
        painter.setFont(Font::style(TextStyle::caption));
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(rect.adjusted(14, 6, -14, -6), Qt::AlignLeft | Qt::AlignVCenter, body.text);
        break;
    }
    case RowKind::placeholder:
    case RowKind::emptyPart:
    case RowKind::conflictPlaceholder: {
        const QString text = row.kind == RowKind::emptyPart
                                 ? DiffBody::emptyPartText(m_built.section(row).diff,
                                                           ReviewState::of(*m_model).ignoresWhitespace())
                                 : m_built.entry(row.file).body.text;
        // One callout line plus 14 pixels above and below. The box takes this height instead of
        // the row's, because a conflict placeholder also has a button to draw. Text too long for
        // the box is elided to the width left between the same margins.
        const int height = QFontMetrics(Font::style(TextStyle::callout)).height() + 28;
        const QRect box(rect.x(), rect.y(), rect.width(), height);
        painter.fillRect(box, Tokens::color(Color::well, this));
        painter.setFont(Font::style(TextStyle::callout));
        painter.setPen(Tokens::color(Color::inkTertiary, this));
        painter.drawText(box.adjusted(14, 14, -14, -14), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(text, Qt::ElideRight, box.width() - 28));
        if (row.kind != RowKind::conflictPlaceholder) break;
        const QRect button = targetRect(rowIndex, Target::askAgent);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        const bool hot = m_hovered.row == rowIndex && m_hovered.target == Target::askAgent;
        painter.setPen(QPen(Tokens::color(Color::border, this), 1));
        painter.setBrush(Tokens::color(hot ? Color::hoverFill : Color::chip, this));
        // The half-pixel inset puts the one-pixel border on pixel centres; with antialiasing on, a
        // border on whole coordinates would smear over two pixels.
        painter.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.setPen(Tokens::color(Color::ink, this));
        painter.drawText(button, Qt::AlignCenter, QStringLiteral("Ask Agent to Resolve"));
        painter.restore();
        break;
    }
    case RowKind::partLabel: {
        const bool staged = m_built.section(row).part == DiffPart::staged;
        const QColor color = Tokens::color(staged ? Color::positive : Color::inkTertiary, this);
        const QRect content = rect.adjusted(14, 10, -14, -4);
        const QFont font = weighted(TextStyle::caption, QFont::DemiBold);
        // The icon is a square as high as the label's font, so it grows with the text, and the
        // label starts 6 pixels after it.
        const int icon = QFontMetrics(font).height();
        Symbols::paint(&painter,
                       QRectF(content.x(), content.y() + (content.height() - icon) / 2.0, icon, icon),
                       staged ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed"),
                       color, SymbolWeight::semibold);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(content.adjusted(icon + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         staged ? QStringLiteral("Staged") : QStringLiteral("Not staged"));
        break;
    }
    case RowKind::hunkHeader:
        paintHunkHeader(painter, rowIndex, rect);
        break;
    case RowKind::line:
        paintLine(painter, rowIndex, rect);
        break;
    case RowKind::splitLine:
        // The halves leave one column free for the divider. With halfWidth() at 400 in a row 801
        // wide, the left half covers x = 0 to 399, the divider 400, and the right half 401 to 800.
        paintHalf(painter, rowIndex, false, rect);
        paintHalf(painter, rowIndex, true, rect);
        painter.fillRect(QRect(halfWidth(), rect.y(), 1, rect.height()),
                         Tokens::color(Color::hairline, this));
        break;
    case RowKind::emptyState:
        paintEmptyState(painter, rect);
        break;
    case RowKind::bottomPadding:
    case RowKind::imageDiff: // its own widget lies over the row
        break;
    case RowKind::notes:
    case RowKind::orphanNotes:
        // Drawn by the widget placed over the row; the canvas shows until it is placed.
        painter.fillRect(rect, Tokens::color(Color::canvas, this));
        break;
    case RowKind::conflict:
        paintConflictRow(painter, rowIndex, rect);
        break;
    }
}

// Laid out from the right: the action button, then the selection count, each moving the limit
// `right` further left, and the hunk's header text is elided into what remains. The button's room
// is kept whenever its rectangle is valid, even while it is fully transparent, so the text does
// not jump as the button fades in or out.
void DiffArea::paintHunkHeader(QPainter& painter, int rowIndex, const QRect& rect) {
    const Row& row = m_built.row(rowIndex);
    painter.fillRect(rect, Tokens::color(Color::well, this));
    const DiffPart part = m_built.section(row).part;
    const QRect action = targetRect(rowIndex, Target::hunkAction);
    const QRect menu = targetRect(rowIndex, Target::hunkMenu);
    int right = rect.right() - 14;
    if (action.isValid()) right = action.left() - 10;

    // Hunks of the review part show no count, as they have no hunk action for a selection to apply
    // to.
    const int selected = part == DiffPart::review ? 0 : int(hunkSelection(row).size());
    if (selected > 0) {
        painter.setFont(Font::style(TextStyle::caption2));
        painter.setPen(Tokens::color(Color::accent, this));
        const QString count = QStringLiteral("%1 selected").arg(selected);
        const int width = painter.fontMetrics().horizontalAdvance(count);
        painter.drawText(QRect(right - width, rect.y(), width, rect.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, count);
        right -= width + 10;
    }

    painter.setFont(Font::codeSmall());
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    // In a narrow view the button and count can use up the whole row; the width then stops at 0
    // instead of going negative.
    const QRect text(rect.x() + 14, rect.y(), std::max(0, right - rect.x() - 14), rect.height());
    painter.drawText(
        text, Qt::AlignVCenter | Qt::AlignLeft,
        painter.fontMetrics().elidedText(m_built.hunk(row).header(), Qt::ElideRight, text.width()));

    if (!action.isValid()) return;
    // Shown actions are fully opaque. Otherwise a value in m_headerOpacity means a fade is under
    // way, and easing turns its linear progress into opacity: 0.5 becomes 1 - 0.5³ = 0.875. A row
    // without such a value stays at 0 and draws no buttons.
    qreal opacity = hunkActionsShown(row) ? 1.0 : 0.0;
    if (opacity < 1 && m_headerOpacity.contains(rowIndex))
        opacity = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(m_headerOpacity.value(rowIndex));
    if (opacity <= 0) return;
    painter.save();
    painter.setOpacity(opacity);
    FlatButton::paint(&painter, action, hunkActionText(row),
                      m_hovered.row == rowIndex && m_hovered.target == Target::hunkAction, this);
    if (menu.isValid())
        FlatButton::paintSymbol(&painter, menu, QStringLiteral("ellipsis"),
                                m_hovered.row == rowIndex && m_hovered.target == Target::hunkMenu, this,
                                SymbolWeight::medium);
    painter.restore();
}

// A unified line is drawn as a left half; paintHalf() sees the row's kind and gives it the full
// width and both number columns.
void DiffArea::paintLine(QPainter& painter, int rowIndex, const QRect& rect) {
    paintHalf(painter, rowIndex, false, rect);
}

// Draws one side of a row from back to front: tint, line numbers, sign or hover button, text with
// its selection, end mark. For a unified line `right` is false and the cell is the whole row.
// Coordinates are the viewport's, and the clip set on the way is undone by the restore at the end,
// so every return after save() would need its own restore.
void DiffArea::paintHalf(QPainter& painter, int rowIndex, bool right, const QRect& rect) {
    const Row& row = m_built.row(rowIndex);
    const bool unified = row.kind == RowKind::line;
    const int left = unified ? 0 : right ? halfWidth() + 1 : 0;
    const QRect cell =
        unified ? rect : QRect(left, rect.y(), right ? rect.width() - left : halfWidth(), rect.height());
    const DiffLine* line = m_built.sideLine(row, right);
    // A side-by-side row may have a line on one side only, as when a line was added with no
    // counterpart; the other half is then a plain filled gap.
    if (!line) {
        painter.fillRect(cell, Tokens::color(Color::well, this));
        return;
    }
    const int index = m_built.sideIndex(row, right);
    const bool selected = isSelected(row, index);
    // The rows lie on the raised fill of the whole viewport: their tints are filled opaque, which
    // costs far less than blending them over it.
    const auto tint = [&](Color token) {
        painter.fillRect(cell, Tokens::opaqueOver(token, Color::raised, Tokens::isDark(this)));
    };
    // Being selected outranks being added or removed, so a selected line loses its green or red
    // tint but keeps its sign. An unselected context line gets no fill.
    if (selected)
        tint(Color::selectionFill);
    else if (line->kind == DiffLine::Kind::added)
        tint(Color::addedLineFill);
    else if (line->kind == DiffLine::Kind::removed)
        tint(Color::removedLineFill);

    painter.save();
    painter.setClipRect(cell);
    // Only unified rows follow the horizontal scroll bar, and their numbers and signs move along
    // with the text. Halves stay put, and the clip above keeps their text out of the other side.
    const int shift = unified ? -horizontalScrollBar()->value() : 0;
    const int lineHeight = QFontMetrics(Font::code()).lineSpacing();
    painter.setFont(Font::codeSmall());
    painter.setPen(Tokens::color(selected ? Color::accent : Color::inkTertiary, this));
    // The six pixels taken off the column leave a gap after the right-aligned digits. A line
    // without a number on that side, such as the old number of an added line, leaves the column
    // blank.
    auto number = [&](int x, const std::optional<int>& value) {
        if (value)
            painter.drawText(QRect(x, rect.y() + 1, gutterWidth - 6, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter, QString::number(*value));
    };
    if (unified) {
        number(shift, line->oldNumber);
        number(shift + gutterWidth, line->newNumber);
    } else {
        number(left, right ? line->newNumber : line->oldNumber);
    }

    // The marker column sits directly before the text, so it is found by stepping back from
    // textX().
    const int marker = textX(right) - LineText::markerWidth + shift;
    // Under the pointer the add-note button takes the place of the sign. In a side-by-side row the
    // hovered half must match too, or both halves would show a button.
    if (m_hovered.row == rowIndex && (unified || m_hovered.right == right)) {
        // Centred on the first line of text and not on the row, so in a wrapped row it stays
        // beside the line number. With a line height of 18 its top is (18 + 2 - 15) / 2 = 2 pixels
        // below the row's.
        const QRectF button(marker + (LineText::markerWidth - 15) / 2, rect.y() + (lineHeight + 2 - 15) / 2,
                            15, 15);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Tokens::color(Color::note, this));
        painter.drawRoundedRect(button, 4, 4);
        Symbols::paint(&painter, button.adjusted(3, 3, -3, -3), QStringLiteral("plus"),
                       Tokens::color(Color::onNote, this), SymbolWeight::bold);
    } else {
        painter.setFont(Font::code());
        painter.setPen(Tokens::color(LineText::signColor(line->kind), this));
        painter.drawText(QRect(marker, rect.y() + 1, LineText::markerWidth, lineHeight), Qt::AlignCenter,
                         LineText::sign(line->kind));
    }

    QTextLayout& text = layout(rowIndex, right);
    QList<QTextLayout::FormatRange> selections;
    // A text selection belongs to one side of a side-by-side view, the one in m_selectionRight.
    // Equal ends mean nothing is selected.
    if (m_selectionStart.row >= 0 && m_selectionEnd.row >= 0 && m_selectionStart != m_selectionEnd &&
        (unified || right == m_selectionRight)) {
        // The ends are kept in the order they were made, so dragging upwards puts the start after
        // the end; sorting by row and then by position gives reading order.
        const auto [from, to] =
            std::minmax(m_selectionStart, m_selectionEnd, [](const TextPoint& a, const TextPoint& b) {
                return std::tie(a.row, a.position) < std::tie(b.row, b.position);
            });
        // The first row is marked from its position to its end, the last from 0 to its position,
        // and rows between them in full. From position 10 in row 5 to position 4 in row 7, a
        // 30-character row 5 gets start 10 and length 20, row 6 all its text, and row 7 start 0
        // and length 4.
        if (rowIndex >= from.row && rowIndex <= to.row) {
            QTextLayout::FormatRange range;
            range.start = rowIndex == from.row ? from.position : 0;
            range.length = (rowIndex == to.row ? to.position : int(text.text().size())) - range.start;
            range.format.setBackground(palette().color(QPalette::Highlight));
            range.format.setForeground(palette().color(QPalette::HighlightedText));
            // A selection that ends at position 0 of a row, or crosses an empty line, has nothing
            // to highlight there.
            if (range.length > 0) selections.append(range);
        }
    }
    // The pen still holds the sign's or button's colour, so it is set again before the text is
    // drawn. Selected ranges bring their own foreground.
    painter.setPen(Tokens::color(Color::ink, this));
    const QPointF origin(textX(right) + shift, rect.y() + 1);
    text.draw(&painter, origin, selections);

    if (line->noNewlineAtEnd && text.lineCount() > 0)
        Symbols::paint(&painter, noNewlineMark(rowIndex, right), QStringLiteral("return"),
                       Tokens::color(Color::negative, this));
    painter.restore();
}

QString DiffArea::emptyTitle() const {
    return ReviewState::of(*m_model).scope() == DiffScope::uncommitted ? QStringLiteral("Nothing to review")
                                                                       : QStringLiteral("No changes");
}

// Stacks symbol, title, text and link downwards from 120 pixels below the row's top, all centred.
// The column is at most 380 wide and keeps 14 pixels free on both sides: a row 300 wide gives 272.
// The link's rectangle is filled in for every scope, although it is painted for uncommitted
// changes alone.
DiffArea::EmptyStateParts DiffArea::emptyStateParts(const QRect& rect) const {
    const int width = std::min(380, rect.width() - 28);
    const int x = rect.center().x() - width / 2;
    EmptyStateParts parts;
    int y = rect.y() + 120;
    parts.symbol = QRect(rect.center().x() - 17, y, 34, 34);
    y += 34 + 10;
    const QFontMetrics title(weighted(TextStyle::title3, QFont::Medium));
    parts.title = QRect(x, y, width, title.height());
    y += title.height() + 10;
    const QFontMetrics callout(Font::style(TextStyle::callout));
    // The height of 1000 is just room to wrap in; the measured height is what counts. This
    // sentence, its font and its flags must match those in paintEmptyState(), or the text would be
    // cut off or the link misplaced. The link's caption is repeated there in the same way.
    const QRect text = callout.boundingRect(
        QRect(x, y, width, 1000), Qt::AlignHCenter | Qt::TextWordWrap,
        QStringLiteral("Start an agent in the panel on the left. Its changes appear here as it works."));
    parts.text = QRect(x, y, width, text.height());
    y += text.height() + 10;
    const QFontMetrics body(Font::style(TextStyle::body));
    const int linkWidth = body.horizontalAdvance(QStringLiteral("Read the whole branch")) + 12;
    parts.link = QRect(rect.center().x() - linkWidth / 2, y, linkWidth, body.height() + 6);
    return parts;
}

void DiffArea::paintEmptyState(QPainter& painter, const QRect& rect) {
    const EmptyStateParts parts = emptyStateParts(rect);
    Symbols::paint(&painter, parts.symbol, QStringLiteral("checkmark.seal"),
                   Tokens::color(Color::inkTertiary, this));
    painter.setFont(weighted(TextStyle::title3, QFont::Medium));
    painter.setPen(Tokens::color(Color::inkSecondary, this));
    painter.drawText(parts.title, Qt::AlignHCenter | Qt::AlignVCenter, emptyTitle());
    painter.setFont(Font::style(TextStyle::callout));
    painter.setPen(Tokens::color(Color::inkTertiary, this));
    painter.drawText(
        parts.text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
        QStringLiteral("Start an agent in the panel on the left. Its changes appear here as it works."));
    // The link offers the whole branch as an alternative to uncommitted changes, so other scopes
    // end with the text above it.
    if (ReviewState::of(*m_model).scope() != DiffScope::uncommitted) return;
    const bool hot = m_hovered.target == Target::readBranch;
    QFont link = Font::style(TextStyle::body);
    link.setUnderline(hot);
    painter.setFont(link);
    painter.setPen(Tokens::color(Color::accent, this));
    painter.drawText(parts.link, Qt::AlignCenter, QStringLiteral("Read the whole branch"));
}

} // namespace corvask
