#include "app/terminal/color_contrast.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_painter.h"
#include "support/fixture_fonts.h"
#include "support/widgets_test_main.h"

#include <QFontDatabase>
#include <QImage>

using namespace corvask;

namespace {

const QRgb unpainted = qRgb(255, 0, 255);

// The system's fixed font, whichever it is.
QFont testFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(13);
    return font;
}

// Feeds `bytes` to a terminal of the given size and paints all its rows into an image of `ratio` device
// pixels per pixel, the grid plus a margin left unpainted.
QImage painted(TerminalPainter& painter, int rows, int columns, const QByteArray& bytes,
               const std::vector<std::vector<TerminalPainter::Overlay>>& overlays = {},
               bool clipped = false) {
    TerminalEmulator terminal(rows, columns);
    terminal.feed(bytes);
    const QSize cell = painter.cellPixels();
    QImage image(columns * cell.width() + 5, rows * cell.height() + 5, QImage::Format_RGB32);
    image.fill(unpainted);
    image.setDevicePixelRatio(painter.devicePixelRatio());
    QPainter p(&image);
    if (clipped) p.setClipRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()));
    std::vector<TerminalCell> cells;
    for (int row = 0; row < rows; ++row) {
        terminal.lineCells(row, cells);
        const auto rowOverlays = row < int(overlays.size()) ? std::span(overlays[size_t(row)])
                                                            : std::span<const TerminalPainter::Overlay>();
        painter.paintRow(p, QPointF(0, row * painter.cellHeight()), cells, rowOverlays);
    }
    return image;
}

// The device pixels of one cell.
QRect cellPixels(const TerminalPainter& painter, int row, int column, int width = 1) {
    const QSize cell = painter.cellPixels();
    return QRect(column * cell.width(), row * cell.height(), width * cell.width(), cell.height());
}

// Sets a face whose own block glyphs leave a line of the cell blank at its top and its bottom, so a
// painter leaving them to the font shows the seams; colours are drawn as given.
void useBlockFont(TerminalPainter& painter, qreal ratio) {
    QFont font(testing::fixtureCode);
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setDevicePixelRatio(ratio);
    painter.setMinimumContrast(1);
}

// Equal but for rounding in the blend.
bool colorsNear(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) <= 1 && std::abs(qGreen(a) - qGreen(b)) <= 1 &&
           std::abs(qBlue(a) - qBlue(b)) <= 1;
}

QSet<QRgb> coloursIn(const QImage& image, QRect rect) {
    QSet<QRgb> out;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            out.insert(image.pixel(x, y));
    return out;
}

} // namespace

class TerminalPainterTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { QVERIFY(testing::loadFixtureFonts()); }

    // Rows of coloured blanks cover the grid exactly, device pixel by device pixel, at any scale.
    void cellsFillWholeDevicePixels_data() {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.25") << 1.25;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }
    void cellsFillWholeDevicePixels() {
        QFETCH(qreal, ratio);
        TerminalPainter painter;
        painter.setFont(testFont());
        painter.setDevicePixelRatio(ratio);
        const QSize cell = painter.cellPixels();
        QCOMPARE(painter.cellWidth() * ratio, qreal(cell.width()));
        const QImage image = painted(painter, 3, 6,
                                     "\x1b[41m  \x1b[42m  \x1b[44m  \r\n"
                                     "\x1b[42m  \x1b[44m  \x1b[41m  \r\n"
                                     "\x1b[44m  \x1b[41m  \x1b[42m  ");
        const TerminalViewColors colors;
        const QRgb order[3] = {colors.ansi[1].rgb(), colors.ansi[2].rgb(), colors.ansi[4].rgb()};
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int row = y / cell.height();
                const int column = x / cell.width();
                const QRgb expected = row < 3 && column < 6 ? order[(row + column / 2) % 3] : unpainted;
                if (image.pixel(x, y) != expected)
                    QFAIL(qPrintable(
                        QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(image.pixel(x, y), 0, 16)));
            }
    }

    void drawsGlyphsInTheirCells() {
        TerminalPainter painter;
        painter.setFont(testFont());
        TerminalViewColors colors;
        painter.setColors(colors);
        painter.setMinimumContrast(1);
        // A full block in red, an underlined blank, a wide character on red before a green blank, reverse
        // video.
        const QImage image = painted(painter, 1, 12,
                                     "\x1b[31m\xe2\x96\x88\x1b[0m \x1b[4m \x1b[0m "
                                     "\x1b[41m\xe4\xb8\xad\x1b[42m \x1b[0m \x1b[7m \x1b[0m");
        const QRgb red = colors.ansi[1].rgb();
        const QRgb background = colors.background.rgb();
        const QRect block = cellPixels(painter, 0, 0);
        QCOMPARE(image.pixel(block.center()), red);
        QCOMPARE(coloursIn(image, cellPixels(painter, 0, 1)), QSet<QRgb>{background});
        QSet<QRgb> underlined = coloursIn(image, cellPixels(painter, 0, 2));
        QVERIFY2(underlined.contains(colors.foreground.rgb()), "the underline shows under a blank");
        QCOMPARE(image.pixel(cellPixels(painter, 0, 4).topLeft()), red);
        QCOMPARE(image.pixel(cellPixels(painter, 0, 5).topRight()), red); // the wide character's second half
        QCOMPARE(coloursIn(image, cellPixels(painter, 0, 6)), QSet<QRgb>{colors.ansi[2].rgb()});
        QCOMPARE(coloursIn(image, cellPixels(painter, 0, 8)), QSet<QRgb>{colors.foreground.rgb()});
    }

    // Qt loads whole pixel sizes only, so a fractional size is the nearest face scaled: its cells and its
    // glyphs must still come out between those of the whole sizes around it, on screens of any density.
    void fractionalSizesAreDrawnAtTheirSize_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("smaller");
        QTest::addColumn<qreal>("larger");
        QTest::addColumn<qreal>("ratio");
        for (const qreal ratio : {1.0, 2.0}) {
            const QByteArray density = ratio == 1 ? " at 1x" : " at 2x";
            QTest::newRow("12" + density) << 12.0 << 11.0 << 13.0 << ratio;
            QTest::newRow("12.5" + density) << 12.5 << 12.0 << 13.0 << ratio;
            QTest::newRow("13" + density) << 13.0 << 12.0 << 14.0 << ratio;
            QTest::newRow("9.25" + density) << 9.25 << 9.0 << 10.0 << ratio;
        }
    }

    void fractionalSizesAreDrawnAtTheirSize() {
        QFETCH(qreal, size);
        QFETCH(qreal, smaller);
        QFETCH(qreal, larger);
        QFETCH(qreal, ratio);
        struct Drawn {
            QSize cell;
            QRect ink; // where the glyphs left any colour
            qint64 coverage = 0;
            int freeHeight = 0; // of the same glyphs drawn free of any cell
        };
        auto drawnAt = [ratio](qreal shown) {
            // Unhinted, so that its whole sizes grow evenly, as a hinted face need not.
            QFont font(testing::fixtureCode);
            font.setPixelSize(int(std::lround(shown)));
            TerminalPainter painter;
            painter.setDevicePixelRatio(ratio);
            painter.setFont(font, shown);
            painter.setMinimumContrast(1);
            const QImage image = painted(painter, 1, 4, "MgHj");
            const QRgb background = painter.colors().background.rgb();
            Drawn drawn;
            drawn.cell = painter.cellPixels();
            const QRect row = cellPixels(painter, 0, 0, 4);
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x)
                    if (const int ink = std::abs(qGray(image.pixel(x, y)) - qGray(background))) {
                        drawn.ink |= QRect(x, y, 1, 1);
                        drawn.coverage += ink;
                    }
            QImage free(row.width() * 2, row.height() * 3, QImage::Format_RGB32);
            free.fill(Qt::black);
            {
                QPainter p(&free);
                p.setPen(Qt::white);
                p.setFont(font);
                p.scale(shown / font.pixelSize() * ratio, shown / font.pixelSize() * ratio);
                p.drawText(QPointF(0, font.pixelSize() * 1.5), QStringLiteral("MgHj"));
            }
            int top = free.height(), bottom = -1;
            for (int y = 0; y < free.height(); ++y)
                for (int x = 0; x < free.width(); ++x)
                    if (qGray(free.pixel(x, y)) > 0) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            drawn.freeHeight = bottom - top + 1;
            return drawn;
        };
        const Drawn low = drawnAt(smaller);
        const Drawn at = drawnAt(size);
        const Drawn high = drawnAt(larger);
        const QString sizes = QStringLiteral("%1 < %2 < %3").arg(smaller).arg(size).arg(larger);
        for (const auto& [lowSide, atSide, highSide] :
             {std::tuple(low.cell.width(), at.cell.width(), high.cell.width()),
              std::tuple(low.cell.height(), at.cell.height(), high.cell.height()),
              std::tuple(low.ink.width(), at.ink.width(), high.ink.width()),
              std::tuple(low.ink.height(), at.ink.height(), high.ink.height())})
            QVERIFY2(lowSide <= atSide && atSide <= highSide, qPrintable(sizes));
        // Whole pixels may tie a side with a neighbour, but never the whole of what is drawn.
        QVERIFY2(at.cell != low.cell && at.cell != high.cell, qPrintable(sizes));
        QVERIFY2(low.coverage < at.coverage && at.coverage < high.coverage, qPrintable(sizes));
        // Nothing is cut at the cells' edges: the glyphs are as tall as drawn free.
        QVERIFY2(
            at.ink.height() >= at.freeHeight,
            qPrintable(sizes + QStringLiteral(": %1 of %2 pixels").arg(at.ink.height()).arg(at.freeHeight)));
    }

    // Glyphs are drawn whole: what a slanted letter reaches into the next cell shows there, over that
    // cell's background, as the glyph drawn free of any cell shows it.
    void glyphsReachBeyondTheirCells_data() {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QByteArray>("after"); // what the next cell holds
        QTest::newRow("italic d") << QByteArray("3") << QStringLiteral("d") << QByteArray(" ");
        QTest::newRow("italic f") << QByteArray("3") << QStringLiteral("f") << QByteArray(" ");
        QTest::newRow("italic y") << QByteArray("3") << QStringLiteral("y") << QByteArray(" ");
        QTest::newRow("bold italic g") << QByteArray("1;3") << QStringLiteral("g") << QByteArray(" ");
        QTest::newRow("bold italic W") << QByteArray("1;3") << QStringLiteral("W") << QByteArray(" ");
        QTest::newRow("italic d before a coloured cell")
            << QByteArray("3") << QStringLiteral("d") << QByteArray("\x1b[44m ");
    }

    void glyphsReachBeyondTheirCells() {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, letter);
        QFETCH(QByteArray, after);
        QFont font(testing::fixtureCode); // a face whose slanted letters overhang
        font.setPixelSize(15);
        TerminalPainter painter;
        painter.setFont(font);
        painter.setMinimumContrast(1);
        const QImage image =
            painted(painter, 1, 3, " \x1b[" + attributes + "m" + letter.toLatin1() + "\x1b[m" + after);

        // The same glyph drawn free, white on black, where the row draws it.
        const QSize cell = painter.cellPixels();
        QImage free(image.size(), QImage::Format_RGB32);
        free.fill(Qt::black);
        {
            QPainter p(&free);
            p.setPen(Qt::white);
            QFont variant = painter.font();
            variant.setItalic(true);
            variant.setBold(attributes.contains('1'));
            p.setFont(variant);
            p.drawText(QPointF(cell.width(), std::round(QFontMetricsF(painter.font()).ascent())), letter);
        }
        int outside = 0;
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < 3 * cell.width(); ++x) {
                if (x >= cell.width() && x < 2 * cell.width()) continue;
                if (qGray(free.pixel(x, y)) < 128) continue; // faint edges may round either way
                ++outside;
                const QRgb background = image.pixel(x < cell.width() ? 0 : 3 * cell.width() - 1, y);
                if (std::abs(qGray(image.pixel(x, y)) - qGray(background)) < 48)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of the glyph is not drawn").arg(x).arg(y)));
            }
        QVERIFY2(outside > 0, "the glyph stays within its cell: nothing to show");
    }

    // Block elements are the cell's own rectangles whatever the font: every pixel well inside the shape
    // is the foreground (a shade: its share over the background), every pixel well outside untouched,
    // the few on an edge that falls between pixels one or the other, never a blend. Slanted or bold, they
    // neither reach into the cells beside them nor lose their edges.
    void blockElementsFillTheirRectangles_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QRectF>("shape"); // in cells
        QTest::addColumn<int>("percent");  // of the foreground
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<qreal>("ratio");
        const struct {
            const char* name;
            char16_t element;
            QRectF shape;
            int percent;
        } blocks[] = {
            {"full", u'█', {0, 0, 1, 1}, 100},
            {"upper half", u'▀', {0, 0, 1, 0.5}, 100},
            {"lower half", u'▄', {0, 0.5, 1, 0.5}, 100},
            {"left half", u'▌', {0, 0, 0.5, 1}, 100},
            {"right half", u'▐', {0.5, 0, 0.5, 1}, 100},
            {"lower right quadrant", u'▗', {0.5, 0.5, 0.5, 0.5}, 100},
            {"lower 1/8", u'▁', {0, 0.875, 1, 0.125}, 100},
            {"lower 7/8", u'▇', {0, 0.125, 1, 0.875}, 100},
            {"medium shade", u'▒', {0, 0, 1, 1}, 50},
        };
        for (const qreal ratio : {1.0, 1.5, 2.0})
            for (const auto& block : blocks)
                QTest::addRow("%s at %gx", block.name, ratio) << QString(QChar(block.element)) << block.shape
                                                              << block.percent << QByteArray("0") << ratio;
        QTest::newRow("bold italic full")
            << QStringLiteral("█") << QRectF(0, 0, 1, 1) << 100 << QByteArray("1;3") << 1.0;
        QTest::newRow("italic lower half")
            << QStringLiteral("▄") << QRectF(0, 0.5, 1, 0.5) << 100 << QByteArray("3") << 1.0;
    }
    void blockElementsFillTheirRectangles() {
        QFETCH(QString, element);
        QFETCH(QRectF, shape);
        QFETCH(int, percent);
        QFETCH(QByteArray, attributes);
        QFETCH(qreal, ratio);
        TerminalPainter painter;
        useBlockFont(painter, ratio);
        const QImage image = painted(
            painter, 1, 3, " \x1b[" + attributes + ";38;2;215;119;87m" + element.toUtf8() + "\x1b[m ");
        const QRgb background = painter.colors().background.rgb();
        const QColor orange(215, 119, 87);
        const QColor bg = painter.colors().background;
        auto mix = [&](int from, int to) { return from + (to - from) * percent / 100; };
        const QRgb inked =
            qRgb(mix(bg.red(), orange.red()), mix(bg.green(), orange.green()), mix(bg.blue(), orange.blue()));
        const QSize cell = painter.cellPixels();
        const QRectF ideal(cell.width() * (1 + shape.x()), cell.height() * shape.y(),
                           cell.width() * shape.width(), cell.height() * shape.height());
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < 3 * cell.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const QRectF square(x, y, 1, 1);
                const bool inside = ideal.adjusted(0.5, 0.5, -0.5, -0.5).contains(square.center());
                const bool outside = !ideal.adjusted(-0.5, -0.5, 0.5, 0.5).contains(square.center());
                const bool right = inside    ? colorsNear(pixel, inked)
                                   : outside ? pixel == background
                                             : pixel == background || colorsNear(pixel, inked);
                if (!right)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 of a %3×%4 cell is %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(cell.width())
                                         .arg(cell.height())
                                         .arg(pixel, 0, 16)));
            }
    }

    // Elements that make a whole cell between them share their edges exactly, and full blocks on rows
    // one above the other meet with no seam: what pictures drawn with them rely on.
    void blockElementsJoinTheirNeighbours_data() {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");
        QTest::addColumn<qreal>("ratio");
        const std::pair<char16_t, char16_t> pairs[] = {
            {u'▀', u'▄'}, {u'▌', u'▐'}, {u'▛', u'▗'}, {u'▜', u'▖'}, {u'▙', u'▝'},
            {u'▟', u'▘'}, {u'▚', u'▞'}, {u'▔', u'▇'}, {u'▉', u'▕'},
        };
        for (const qreal ratio : {1.0, 1.25, 1.5, 2.0})
            for (const auto& [one, other] : pairs)
                QTest::addRow("%s %s at %gx", qPrintable(QString(QChar(one))),
                              qPrintable(QString(QChar(other))), ratio)
                    << QString(QChar(one)) << QString(QChar(other)) << ratio;
    }
    void blockElementsJoinTheirNeighbours() {
        QFETCH(QString, one);
        QFETCH(QString, other);
        QFETCH(qreal, ratio);
        TerminalPainter painter;
        useBlockFont(painter, ratio);
        const QImage image = painted(
            painter, 2, 2, "\x1b[97m" + one.toUtf8() + "\xe2\x96\x88\r\n" + other.toUtf8() + "\xe2\x96\x88");
        const QRgb white = painter.colors().ansi[15].rgb();
        const QRgb background = painter.colors().background.rgb();
        const QSize cell = painter.cellPixels();
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x) {
                const QRgb top = image.pixel(x, y);
                const QRgb bottom = image.pixel(x, y + cell.height());
                if (top != white && top != background) QFAIL("an element is blended at its edge");
                if ((top == white) == (bottom == white))
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3 in both")
                                         .arg(x)
                                         .arg(y)
                                         .arg(top == white ? "inked" : "blank")));
            }
        QCOMPARE(coloursIn(image, cellPixels(painter, 0, 1, 1).united(cellPixels(painter, 1, 1, 1))),
                 QSet<QRgb>{white});
    }

    // A row lands in the image a painter draws on as it is, unless the painter clips it: the pixels are
    // the same either way.
    void writesRowsStraightIntoTheImage() {
        TerminalPainter painter;
        painter.setFont(testFont());
        const QByteArray bytes =
            "\x1b[1;31mred\x1b[m plain \x1b[44;97mon blue\x1b[m \xe4\xb8\xad wide\r\n"
            "\x1b[4munder\x1b[m \x1b[7mreverse\x1b[m\r\n\x1b[3;38;5;208mitalic d\x1b[41m ";
        const std::vector<std::vector<TerminalPainter::Overlay>> overlays = {{},
                                                                             {{2, 6, QColor(Qt::yellow)}}};
        QCOMPARE(painted(painter, 3, 30, bytes, overlays), painted(painter, 3, 30, bytes, overlays, true));
    }

    void overlaysTakeTheirColumns() {
        TerminalPainter painter;
        painter.setFont(testFont());
        const QColor selection(0x3a, 0x5a, 0x8c);
        const QColor match(0xd0, 0x7a, 0x00);
        const QImage image = painted(painter, 1, 8, "abcdefgh", {{{2, 6, selection}, {4, 5, match}}});
        const QRgb background = painter.colors().background.rgb();
        const QRgb expected[8] = {background,  background,      selection.rgb(), selection.rgb(),
                                  match.rgb(), selection.rgb(), background,      background};
        for (int column = 0; column < 8; ++column)
            QCOMPARE(image.pixel(cellPixels(painter, 0, column).topLeft()), expected[column]);
    }

    // Text moves to the minimum contrast with its background; a block element keeps its colour, so a
    // picture of blocks on several backgrounds stays one colour.
    void textKeepsTheMinimumContrast() {
        TerminalPainter painter;
        painter.setFont(testFont());
        const QColor dim(0x30, 0x30, 0x40);
        const QRgb background = painter.colors().background.rgb();
        // An underlined blank: its line is the text's colour, whole pixels of it.
        const QByteArray text = "\x1b[4;38;2;48;48;64m \x1b[24m\xe2\x96\x88";
        auto colours = [&](int column) {
            QSet<QRgb> found = coloursIn(painted(painter, 1, 2, text), cellPixels(painter, 0, column));
            found.remove(background);
            return found;
        };
        painter.setMinimumContrast(4.5);
        const QRgb adjusted = ColorContrast::adjusted(dim, painter.colors().background, 4.5).rgb();
        QVERIFY(adjusted != dim.rgb());
        QCOMPARE(colours(0), QSet<QRgb>{adjusted});
        QCOMPARE(colours(1), QSet<QRgb>{dim.rgb()});
        painter.setMinimumContrast(1);
        QCOMPARE(colours(0), QSet<QRgb>{dim.rgb()});
    }

    // Text in ever new colours (a true-colour gradient) keeps making sprites; past the bound they are
    // forgotten, and the ones made afterwards are right.
    void spritesStayBounded() {
        TerminalSprites sprites;
        std::array<QFont, 4> fonts;
        fonts.fill(testFont());
        TerminalSprites::Geometry geometry;
        geometry.cell = QSize(8, 16);
        sprites.setFonts(fonts, geometry);
        TerminalCell cell;
        cell.width = 1;
        size_t most = 0;
        for (int i = 0; i < 3000; ++i) {
            sprites.trim(); // as between rows
            most = std::max(most, sprites.pixelCount());
            const QRgb colour = qRgb(i & 0xff, (i >> 8) & 0xff, 0x80);
            TerminalSprites::Style& style = sprites.style(colour, qRgb(0, 0, 0), 0, 0);
            for (char32_t code = '!'; code <= '~'; ++code) {
                cell.chars[0] = code;
                sprites.sprite(style, cell, 1);
            }
            cell.chars[0] = 0x2588; // a full block
            const quint32* block = sprites.sprite(style, cell, 1);
            if (block[8 * 8 + 4] != colour) QFAIL("a sprite shows the wrong colour");
        }
        QVERIFY(most > TerminalSprites::pixelLimit / 2);
        QVERIFY(most <= TerminalSprites::pixelLimit * 5 / 4 + 2 * (size_t(1) << 18));
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalPainterTest)
#include "test_terminal_painter.moc"
