#pragma once

#include "app/terminal/terminal_cell.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QSize>

#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace corvask {

// Opaque images of single cells (a glyph with its underline or strike line, in one colour on another),
// made once and then copied into the screen as plain memory: a frame then costs no text drawing at all.
// Each glyph is drawn once by Qt (font fallback included) as a coverage mask; a sprite blends a mask
// between its two colours. Pixels are device pixels; rows of a sprite follow one another.
//
// What a glyph draws beyond its cell (the top of a slanted letter, a descender reaching back) is kept
// beside its sprite as coverage, to be blended over the neighbouring cells once they are drawn.
class TerminalSprites {
  public:
    enum Decoration { underline = 1, strike = 2 };

    // The coverage of a glyph outside its cell: `left` device pixels before it and `right` after it, on
    // every line of the cell, `left + right` pixels a line.
    struct Overhang {
        int left = 0;
        int right = 0;
        const quint32* coverage = nullptr;
    };

    // The sprites of one foreground, background, font variant and decoration; ASCII sprites are found
    // by code, so a row of one colour costs an array look-up per cell.
    struct Style {
        QRgb foreground = 0;
        QRgb background = 0;
        int variant = 0;     // bit 0 bold, bit 1 italic
        int decorations = 0; // Decoration bits
        std::array<const quint32*, 128> ascii{};
        std::array<const Overhang*, 128> asciiOverhang{}; // null for glyphs within their cell
    };

    struct Geometry {
        QSize cell{8, 16}; // device pixels
        int ascent = 12;   // device pixels from the top of the cell to the baseline
        int lineWidth = 1; // device pixels of the underline and strike lines
        qreal devicePixelRatio = 1;
        qreal glyphScale = 1; // glyphs are drawn this much larger or smaller than their font
    };

    // Forgets every sprite.
    void setFonts(const std::array<QFont, 4>& fonts, const Geometry& geometry);
    const Geometry& geometry() const { return shape; }

    Style& style(QRgb foreground, QRgb background, int variant, int decorations);
    // The sprite of a cell `width` cells wide (1 or 2) showing the cell's characters; `overhang`, when
    // given, is set to what of its glyph lies outside the cell (null when nothing does).
    const quint32* sprite(Style& style, const TerminalCell& cell, int width,
                          const Overhang** overhang = nullptr) {
        const uint32_t code = cell.chars[0];
        if (width == 1 && code < 128 && cell.chars[1] == 0 && style.ascii[code]) {
            if (overhang) *overhang = style.asciiOverhang[code];
            return style.ascii[code];
        }
        return made(style, cell, width, overhang);
    }
    // `background` moved towards `foreground` by the coverage of each channel.
    static quint32 blended(QRgb foreground, QRgb background, quint32 coverage) {
        auto channel = [&](int shift) {
            const int from = int((background >> shift) & 0xff);
            const int to = int((foreground >> shift) & 0xff);
            const int amount = int((coverage >> shift) & 0xff);
            return quint32(from + ((to - from) * amount + (to > from ? 127 : -127)) / 255) << shift;
        };
        return 0xff000000u | channel(16) | channel(8) | channel(0);
    }

    // A sprite as an image (sharing its pixels) for drawing through QPainter.
    QImage image(const quint32* sprite, int width) const;

    // Forgets everything once the sprites pass a bound; call between rows, never while holding a style.
    void trim();
    // Forgets every sprite but keeps their memory for the next ones.
    void clear();
    size_t pixelCount() const { return blocks.size() * blockSize + maskPixels; } // memory held, in pixels
    static constexpr size_t pixelLimit = size_t(4) << 20;                        // 16 MB

  private:
    struct Key {
        std::array<char32_t, TerminalCell::maxChars> chars{};
        quint64 style = 0; // of a sprite: its colours
        int variant = 0;
        int decorations = 0;
        int width = 1;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    struct Mask {
        std::unique_ptr<quint32[]> pixels; // the cell's
        Overhang overhang;                 // its coverage owned by `outside`
        std::unique_ptr<quint32[]> outside;
    };
    struct Made {
        const quint32* sprite = nullptr;
        const Overhang* overhang = nullptr;
    };

    const quint32* made(Style& style, const TerminalCell& cell, int width, const Overhang** overhang);
    const Mask& mask(const Key& key);
    quint32* allocate(size_t pixels);
    const Overhang* keep(const Overhang& overhang);

    static constexpr size_t blockPixels = size_t(1) << 18;
    static constexpr size_t styleLimit = 4096;

    std::array<QFont, 4> fonts;
    Geometry shape;
    int margin = 0; // device pixels drawn on each side of a cell, for what glyphs draw beyond it
    QImage scratch; // where masks are drawn
    // Sprites live in blocks of equal size, filled one after the other.
    std::vector<std::unique_ptr<quint32[]>> blocks;
    size_t blockSize = blockPixels;
    size_t current = 0; // the block being filled
    size_t used = 0;    // pixels taken in it
    std::unordered_map<quint64, Style> styles;
    // Masks depend on the glyph alone: they outlive the sprites, which come and go with colours.
    std::unordered_map<Key, Mask, KeyHash> masks;
    size_t maskPixels = 0;
    std::unordered_map<Key, Made, KeyHash> sprites; // those not in a style's ASCII table
    // The overhangs of the sprites, their coverage copied into the blocks: they go with the sprites.
    std::deque<Overhang> overhangs;
    Style* lastStyle = nullptr;
};

} // namespace corvask
