/*
 * Lays out and paints the header row that stands over one file's diff, and the plain row shown for
 * a binary file. The place of each piece is worked out in one function from the row, the file and
 * whether buttons are offered. The painter asks that function instead of keeping numbers of its
 * own, so a caller that tests a click with the same arguments gets the rectangles that were drawn.
 * These are free functions that keep no state between calls.
 */
#include "app/views/commit/commit_file_view.h"

#include "app/ui/font.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "app/views/common/status_letter.h"
#include "kit/process/byte_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace corvask::CommitFileView {

namespace {

constexpr qreal leading = 6;
constexpr qreal trailing = 12;
constexpr qreal gap = 8;
constexpr qreal foldSide = 22;
constexpr qreal buttonGap = 10;
constexpr qreal binaryPadding = 16;

QFont pathFont() {
    QFont font = Font::code();
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QString title(const FileDiff& file) {
    if (file.status == FileDiff::Status::renamed)
        return file.oldPath + QStringLiteral(" \u2192 ") + file.newPath;
    return file.newPath;
}

QString foldLabel(bool collapsed) {
    return collapsed ? QStringLiteral("Show the diff") : QStringLiteral("Hide the diff");
}

QString blameHelp() {
    return QStringLiteral("Who last changed each line of this file");
}

QString historyHelp() {
    return QStringLiteral("The commits that changed this file");
}

QString binaryText() {
    return QStringLiteral("Binary file");
}

// Works inward from both ends: the fold and the letter are placed from the left, the buttons from
// the right, and the path and counts share what remains. In a row starting at 0 the fold spans 6
// to 28 and the letter starts at 36. The buttons take their room whether or not the pointer is
// over the row, so the path does not shift on hover.
Geometry geometry(const QRectF& row, const FileDiff& file, bool offersButtons) {
    Geometry where;
    const qreal middle = row.center().y();
    qreal x = row.left() + leading;
    where.fold = QRectF(x, middle - foldSide / 2, foldSide, foldSide);
    x += foldSide + gap;
    where.letter = QRectF(x, row.top(), StatusLetter::width, row.height());
    x += StatusLetter::width + gap;

    qreal right = row.right() - trailing;
    if (offersButtons) {
        const QFontMetricsF caption(Font::style(TextStyle::caption));
        const qreal buttonHeight = std::ceil(caption.height()) + 4;
        const qreal historyWidth = caption.horizontalAdvance(QStringLiteral("History")) + 8;
        where.history = QRectF(right - historyWidth, middle - buttonHeight / 2, historyWidth, buttonHeight);
        right = where.history.left();
        // A deleted file gets no blame: its rectangle stays default and empty, which paintHeader
        // tests before drawing the caption.
        if (file.status != FileDiff::Status::deleted) {
            const qreal blameWidth = caption.horizontalAdvance(QStringLiteral("Blame")) + 8;
            right -= buttonGap;
            where.blame = QRectF(right - blameWidth, middle - buttonHeight / 2, blameWidth, buttonHeight);
            right = where.blame.left();
        }
        right -= gap;
    }
    const QFontMetricsF code(Font::codeSmall());
    const qreal countsWidth =
        std::ceil(code.horizontalAdvance(LineCounts::text(file.additions(), file.deletions())));
    const qreal pathWidth = std::ceil(QFontMetricsF(pathFont()).horizontalAdvance(title(file)));
    // The counts are taken off first, so a long path is what gives way, and never below zero
    // width. With 200 pixels of room a 320 pixel path is cut to 200; a 90 pixel path keeps its 90,
    // and the counts follow 8 pixels after it instead of standing at the right edge.
    const qreal room = std::max<qreal>(0, right - x - gap - countsWidth);
    where.path = QRectF(x, row.top(), std::min(pathWidth, room), row.height());
    where.counts = QRectF(where.path.right() + gap, row.top(), countsWidth, row.height());
    return where;
}

void paintHeader(QPainter* painter, const QRectF& row, const FileDiff& file, int added, int removed,
                 bool collapsed, bool hovering, bool offersButtons, bool dark) {
    painter->fillRect(row, Tokens::color(Color::raised, dark));
    const Geometry where = geometry(row, file, offersButtons);
    const QRectF chevron = QRectF(where.fold.center() - QPointF(5, 5), QSizeF(10, 10));
    Symbols::paint(painter, chevron,
                   collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down"),
                   Tokens::color(Color::inkTertiary, dark), SymbolWeight::semibold);
    StatusLetter::paint(painter, where.letter, file.status, dark);

    const QFont path = pathFont();
    painter->setFont(path);
    painter->setPen(Tokens::color(Color::ink, dark));
    // Cut at the left, so the file name at the end of the path stays readable. The extra half
    // pixel keeps rounding from eliding a path that just fits.
    painter->drawText(where.path, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetricsF(path).elidedText(ByteText::shown(title(file)), Qt::ElideLeft,
                                                     where.path.width() + 0.5));

    const QFont code = Font::codeSmall();
    painter->setFont(code);
    const QString plus = LineCounts::added(added);
    painter->setPen(Tokens::color(Color::positive, dark));
    painter->drawText(where.counts, Qt::AlignLeft | Qt::AlignVCenter, plus);
    painter->setPen(Tokens::color(Color::negative, dark));
    // The removed count starts where the added one ends, so the added text must be measured in the
    // same font it was drawn with.
    painter->drawText(where.counts.adjusted(QFontMetricsF(code).horizontalAdvance(plus), 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter, LineCounts::removed(removed));

    // Laid out always, drawn only under the pointer.
    if (offersButtons && hovering) {
        painter->setFont(Font::style(TextStyle::caption));
        painter->setPen(Tokens::color(Color::accent, dark));
        if (!where.blame.isEmpty()) painter->drawText(where.blame, Qt::AlignCenter, QStringLiteral("Blame"));
        painter->drawText(where.history, Qt::AlignCenter, QStringLiteral("History"));
    }
}

// Must keep the same padding as paintBinary, which insets the row by it on each side. A caption
// height of 14.4 gives 32 + 15 = 47.
qreal binaryHeight() {
    return 2 * binaryPadding + std::ceil(QFontMetricsF(Font::style(TextStyle::caption)).height());
}

void paintBinary(QPainter* painter, const QRectF& row, bool dark) {
    painter->setFont(Font::style(TextStyle::caption));
    painter->setPen(Tokens::color(Color::inkTertiary, dark));
    painter->drawText(row.adjusted(binaryPadding, binaryPadding, -binaryPadding, -binaryPadding),
                      Qt::AlignLeft | Qt::AlignVCenter, binaryText());
}

} // namespace corvask::CommitFileView
