#pragma once

#include "app/terminal/terminal_block_elements.h"
#include "app/terminal/terminal_cell.h"
#include "app/terminal/terminal_sprites.h"
#include "app/terminal/terminal_view_colors.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <array>
#include <span>
#include <vector>

namespace corvask {

// Draws rows of terminal cells on a grid of whole device pixels: each cell is a sprite copied into the
// screen image, so wide characters and box drawing line up whatever the font's own advances.
class TerminalPainter {
  public:
    // A stretch of columns [from, to) drawn on another background (selection, find matches).
    struct Overlay {
        int from = 0;
        int to = 0;
        QColor background;
    };

    TerminalPainter();

    // `size` is the pixel size the text is shown at, when it is not the font's own: Qt loads faces at
    // whole pixel sizes only, so a fractional size draws the nearest face scaled.
    void setFont(const QFont& font, qreal size = 0);
    const QFont& font() const { return fonts[0]; }
    // The font as given to setFont, before the painter's own settings: what a caller compares against.
    const QFont& requestedFont() const { return requested; }
    qreal fontSize() const { return size; } // 0: the font's own
    // Cells are whole device pixels, so their size in the widget's pixels follows the ratio.
    void setDevicePixelRatio(qreal ratio);
    qreal devicePixelRatio() const { return sprites.geometry().devicePixelRatio; }
    void setColors(const TerminalViewColors& colors);
    const TerminalViewColors& colors() const { return palette; }
    void setMinimumContrast(double ratio);
    double minimumContrast() const { return contrast; }

    qreal cellWidth() const { return cellPixels().width() / devicePixelRatio(); }
    qreal cellHeight() const { return cellPixels().height() / devicePixelRatio(); }
    QSize cellPixels() const { return sprites.geometry().cell; }
    // How much larger than their font the glyphs are drawn (a fractional size scales the nearest face).
    qreal glyphScale() const { return sprites.geometry().glyphScale; }

    // The colours of a cell as drawn (reverse video applied, text moved to the minimum contrast).
    QColor foregroundOf(const TerminalCell& cell) const;
    QColor backgroundOf(const TerminalCell& cell) const;

    // Paints one row, backgrounds included, with its top left corner at `origin`.
    void paintRow(QPainter& painter, QPointF origin, const std::vector<TerminalCell>& cells,
                  std::span<const Overlay> overlays = {});
    // The glyph of one cell in `color` on `background` (the cursor's block), `origin` in the painter's
    // pixels.
    void paintCell(QPainter& painter, QPointF origin, const TerminalCell& cell, QRgb color, QRgb background);

    // A stretch of a row: one sprite, or cells of plain background.
    struct Piece {
        const quint32* sprite;
        QRgb background;
        int cells;
    };
    // A glyph of the row that reaches beyond its cells [start, end), in device pixels of the row.
    struct Overhanging {
        int start;
        int end;
        const TerminalSprites::Overhang* overhang;
        QRgb foreground;
    };

  private:
    QRgb colorOf(const TerminalColor& color, bool foreground) const;
    QRgb readable(QRgb text, QRgb background) const;
    QRgb foregroundRgb(const TerminalCell& cell, QRgb background) const;
    static bool isShape(const TerminalCell& cell) {
        return cell.chars[0] >= 0x2580 && TerminalBlockElements::isBlockElement(cell.chars[0]) &&
               cell.chars[1] == 0;
    }
    QRgb backgroundRgb(const TerminalCell& cell) const {
        return cell.attributes.reverse ? colorOf(cell.foreground, true) : colorOf(cell.background, false);
    }
    static int variantOf(const TerminalCell& cell) {
        return (cell.attributes.bold ? 1 : 0) | (cell.attributes.italic ? 2 : 0);
    }
    static int decorationsOf(const TerminalCell& cell) {
        return (cell.attributes.underline ? TerminalSprites::underline : 0) |
               (cell.attributes.strike ? TerminalSprites::strike : 0);
    }
    void updateGeometry();

    std::array<QFont, 4> fonts; // regular, bold, italic, bold italic
    QFont requested;
    qreal size = 0;
    qreal ratio = 1;
    TerminalSprites sprites;
    TerminalViewColors palette;
    std::array<QRgb, 256> indexed{};
    QRgb defaultForeground = 0;
    QRgb defaultBackground = 0;
    double contrast = 4.5;
    mutable QHash<quint64, QRgb> readableCache;
    mutable quint64 lastReadableKey = ~0ull;
    mutable QRgb lastReadable = 0;
    std::vector<QRgb> overlaid; // the row's overlay colours by column (0: none), when it has overlays
    std::vector<Piece> pieces;
    std::vector<Overhanging> overhanging;
    QImage rowImage;
};

} // namespace corvask
