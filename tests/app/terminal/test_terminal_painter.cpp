#include "app/terminal/color_contrast.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_painter.h"
#include "support/widgets_test_main.h"

#include <QImage>

using namespace corvask;

namespace {

const QRgb unpainted = qRgb(255, 0, 255);

QFont testFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(13);
    return font;
}

// Feeds `bytes` to a terminal of the given size and paints all its rows into an image of `ratio` device
// pixels per pixel, the grid plus a margin left unpainted.
QImage painted(TerminalPainter& painter, int rows, int columns, const QByteArray& bytes,
               const std::vector<std::vector<TerminalPainter::Overlay>>& overlays = {}) {
    TerminalEmulator terminal(rows, columns);
    terminal.feed(bytes);
    const QSize cell = painter.cellPixels();
    QImage image(columns * cell.width() + 5, rows * cell.height() + 5, QImage::Format_RGB32);
    image.fill(unpainted);
    image.setDevicePixelRatio(painter.devicePixelRatio());
    QPainter p(&image);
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

    // Qt loads whole pixel sizes only: 12.5 must still come out between 12 and 13, cells and glyphs alike.
    void fractionalSizesAreDrawnAtTheirSize() {
        int lastHeight = 0;
        qint64 lastInk = 0;
        for (const qreal size : {12.0, 12.5, 13.0}) {
            QFont font = testFont();
            font.setPixelSize(int(std::lround(size)));
            TerminalPainter painter;
            painter.setFont(font, size);
            painter.setMinimumContrast(1);
            const QImage image = painted(painter, 1, 4, "MMMM");
            const QRgb background = painter.colors().background.rgb();
            qint64 ink = 0;
            const QRect row = cellPixels(painter, 0, 0, 4);
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x <= row.right(); ++x)
                    ink += std::abs(qGray(image.pixel(x, y)) - qGray(background));
            QVERIFY2(painter.cellPixels().height() > lastHeight, qPrintable(QString::number(size)));
            QVERIFY2(ink > lastInk, qPrintable(QString::number(size)));
            lastHeight = painter.cellPixels().height();
            lastInk = ink;
        }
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

    void textKeepsTheMinimumContrast() {
        TerminalPainter painter;
        painter.setFont(testFont());
        const QColor dim(0x30, 0x30, 0x40);
        const QByteArray block = "\x1b[38;2;48;48;64m\xe2\x96\x88";
        painter.setMinimumContrast(4.5);
        const QRgb adjusted = painted(painter, 1, 2, block).pixel(cellPixels(painter, 0, 0).center());
        QCOMPARE(adjusted, ColorContrast::adjusted(dim, painter.colors().background, 4.5).rgb());
        painter.setMinimumContrast(1);
        QCOMPARE(painted(painter, 1, 2, block).pixel(cellPixels(painter, 0, 0).center()), dim.rgb());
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
