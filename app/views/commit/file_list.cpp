/*
 * Supplies the texts, heights and drawing for a list of changed files, a summary line above one
 * row per file. The caller adds up the heights, places the rectangles and passes in the counts;
 * nothing about the files is kept here. Heights and drawing rest on the same text height and
 * insets, so a change to one of these moves both together.
 */
#include "app/views/commit/file_list.h"

#include "app/ui/font.h"
#include "app/ui/tokens.h"
#include "app/views/common/status_letter.h"
#include "kit/process/byte_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace corvask {

namespace {

constexpr qreal rowInset = 8;
constexpr qreal rowVertical = 3;
constexpr qreal itemGap = 8;

// The taller of the two fonts, rounded up to a whole number so that rows do not drift by
// fractions. It is measured on the first call and kept from then on, so the fonts must be ready by
// that time.
qreal textHeight() {
    static const qreal height = std::ceil(std::max(QFontMetricsF(Font::codeSmall()).height(),
                                                   QFontMetricsF(Font::style(TextStyle::caption)).height()));
    return height;
}

} // namespace

namespace FileList {

QString summary(qsizetype count) {
    return count == 1 ? QStringLiteral("1 file changed") : QStringLiteral("%1 files changed").arg(count);
}

// With a text height of 15 this is 10 + 15 + 4 = 29, the 4 being the free space below the line.
qreal summaryHeight() {
    return verticalPadding + textHeight() + 4;
}

qreal rowHeight() {
    return textHeight() + 2 * rowVertical;
}

void paintSummary(QPainter* painter, const QRectF& rect, qsizetype count, int added, int removed, bool dark) {
    // The inset of 12 + 8 = 20 on both sides is the one the rows use, so the words start in line
    // with the status letters below.
    const QRectF line(rect.left() + horizontalPadding + rowInset, rect.top() + verticalPadding,
                      rect.width() - 2 * (horizontalPadding + rowInset), textHeight());
    const QFont title = Font::style(TextStyle::sectionTitle);
    painter->setFont(title);
    painter->setPen(Tokens::color(Color::inkTertiary, dark));
    const QString words = summary(count);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter, words);
    qreal x = line.left() + QFontMetricsF(title).horizontalAdvance(words) + itemGap;
    const QFont code = Font::codeSmall();
    painter->setFont(code);
    const QString plus = LineCounts::added(added);
    painter->setPen(Tokens::color(Color::positive, dark));
    painter->drawText(QRectF(x, line.top(), line.right() - x, line.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, plus);
    // Each part starts where the one before it ends, so the width must be measured in the font
    // that part was drawn with.
    x += QFontMetricsF(code).horizontalAdvance(plus);
    painter->setPen(Tokens::color(Color::negative, dark));
    painter->drawText(QRectF(x, line.top(), line.right() - x, line.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, LineCounts::removed(removed));
}

} // namespace FileList

namespace FileListRow {

// "src/a/b.cpp" gives "src/a/" and "b.cpp", while "b.cpp" gives an empty folder and itself. The
// slash stays with the folder, so the two parts drawn side by side read as the whole path.
std::pair<QString, QString> pathRuns(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return {QString(), path};
    return {path.left(slash + 1), path.mid(slash + 1)};
}

void paint(QPainter* painter, const QRectF& rect, const FileDiff& file, int added, int removed, bool hovering,
           bool dark) {
    const QRectF row = rect.adjusted(FileList::horizontalPadding, 0, -FileList::horizontalPadding, 0);
    if (hovering) {
        QPainterPath shape;
        shape.addRoundedRect(row, 6, 6);
        painter->fillPath(shape, Tokens::color(Color::hoverFill, dark));
    }
    const QRectF inner = row.adjusted(rowInset, rowVertical, -rowInset, -rowVertical);
    StatusLetter::paint(painter, QRectF(inner.left(), inner.top(), StatusLetter::width, inner.height()),
                        file.status, dark);

    const QFont code = Font::codeSmall();
    const QFontMetricsF metrics(code);
    painter->setFont(code);
    // The counts come before the path because their width decides how much room the path gets.
    const QString counts = LineCounts::text(added, removed);
    const qreal countsWidth = metrics.horizontalAdvance(counts);
    painter->setPen(Tokens::color(Color::inkTertiary, dark));
    painter->drawText(inner, Qt::AlignRight | Qt::AlignVCenter, counts);

    const qreal pathLeft = inner.left() + StatusLetter::width + itemGap;
    const qreal room = inner.right() - countsWidth - itemGap - pathLeft;
    // Only the path is left out in a very narrow row; the status letter and the counts are drawn
    // by now.
    if (room <= 0) return;
    // Cut at the head, so that the file name stays.
    const QString shown = metrics.elidedText(ByteText::shown(file.newPath), Qt::ElideLeft, room);
    // Split after the cut, so the ellipsis is part of whichever run comes first. When the cut has
    // taken the last slash as well, the folder is empty and all that remains is drawn as the name.
    const auto [folder, name] = pathRuns(shown);
    qreal x = pathLeft;
    // The folder is drawn with the muted pen still set from the counts.
    if (!folder.isEmpty()) {
        painter->drawText(QRectF(x, inner.top(), room, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          folder);
        x += metrics.horizontalAdvance(folder);
    }
    painter->setPen(Tokens::color(Color::ink, dark));
    painter->drawText(QRectF(x, inner.top(), pathLeft + room - x, inner.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, name);
}

} // namespace FileListRow

} // namespace corvask
