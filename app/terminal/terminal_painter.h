#pragma once

#include "app/terminal/terminal_view_colors.h"

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <span>
#include <vector>
#include <vterm.h>

namespace corvask {

// Draws rows of terminal cells on a fixed grid: glyphs are placed cell by cell, so wide characters and
// box drawing line up whatever the font's own advances.
class TerminalPainter {
public:
    // A stretch of columns [from, to) drawn on another background (selection, find matches).
    struct Overlay {
        int from = 0;
        int to = 0;
        QColor background;
    };

    TerminalPainter();

    void setFont(const QFont& font);
    const QFont& font() const { return fonts[0]; }
    void setColors(const TerminalViewColors& colors);
    const TerminalViewColors& colors() const { return palette; }
    void setMinimumContrast(double ratio);
    double minimumContrast() const { return contrast; }

    qreal cellWidth() const { return width; }
    qreal cellHeight() const { return height; }

    // The colours of a cell as drawn (reverse video applied, text moved to the minimum contrast).
    QColor foregroundOf(const VTermScreenCell& cell) const;
    QColor backgroundOf(const VTermScreenCell& cell) const;

    // Paints the backgrounds of one row whose top left corner is `origin` (the default background is
    // left to the caller) and queues its glyphs; `flush` draws the queued glyphs, one glyph run for each
    // colour and font, so a frame costs a few runs however many words change colour.
    void paintRow(QPainter& painter, QPointF origin, const std::vector<VTermScreenCell>& cells,
                  std::span<const Overlay> overlays = {});
    void flush(QPainter& painter);
    // The glyph of one cell in the given colour (the cursor's block).
    void paintCell(QPainter& painter, QPointF origin, const VTermScreenCell& cell, const QColor& color);

private:
    QRgb colorOf(const VTermColor& color, bool foreground) const;
    QRgb readable(QRgb text, QRgb background) const;
    int variantOf(const VTermScreenCell& cell) const { return (cell.attrs.bold ? 1 : 0) | (cell.attrs.italic ? 2 : 0); }
    quint32 glyphOf(int variant, char32_t code);

    std::array<QFont, 4> fonts;  // regular, bold, italic, bold italic
    std::array<QRawFont, 4> rawFonts;
    std::array<std::array<quint32, 128>, 4> asciiGlyphs{};
    TerminalViewColors palette;
    std::array<QColor, 256> indexed;
    double contrast = 4.5;
    mutable QHash<quint64, QRgb> readableCache;
    mutable quint64 lastReadableKey = ~0ull;
    mutable QRgb lastReadable = 0;
    qreal width = 8;
    qreal height = 16;
    qreal ascent = 12;
    qreal lineWidth = 1;

    // Glyphs waiting for `flush`, by colour and font.
    struct Run {
        QRgb color = 0;
        int variant = 0;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
    };
    std::vector<Run> runs;
    QHash<quint64, size_t> runIndex;
    std::vector<QRgb> backgrounds; // of the row being painted
};

} // namespace corvask
