/*
 * Turns a cell's characters, colours and decorations into finished pixels in two cached stages. A
 * mask holds a glyph's coverage and knows no colour; a sprite is that mask blended with one
 * style's foreground and background. Sprite pixels and the overhangs beside them are carved from a
 * chain of large blocks, which clear() rewinds for reuse, so pointers handed out before it must
 * not be used after it. setFonts() has to come first, as it sizes the blocks and the scratch image
 * masks are drawn in. Allocation evicts nothing: the limits are enforced only by trim().
 */
#include "app/terminal/terminal_sprites.h"

#include "app/terminal/terminal_block_elements.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

// Bits 28 to 51 hold the foreground, 4 to 27 the background, 2 and 3 the variant, 0 and 1 the
// decorations; alpha is left out. Variant 2 with decorations 1 ends in 9. Variant and decorations
// must each stay within 0 to 3, or they spill into their neighbours.
quint64 styleKey(QRgb foreground, QRgb background, int variant, int decorations) {
    return (quint64(foreground & 0xffffff) << 28) | (quint64(background & 0xffffff) << 4) |
           quint64((variant << 2) | decorations);
}

} // namespace

size_t TerminalSprites::KeyHash::operator()(const Key& key) const {
    size_t seed = qHashMulti(0, key.style, key.variant, key.decorations, key.width);
    for (uint32_t code : key.chars) {
        if (code == 0) break;
        seed = qHashMulti(seed, code);
    }
    return seed;
}

void TerminalSprites::setFonts(const std::array<QFont, 4>& variants, const Geometry& geometry) {
    fonts = variants;
    shape = geometry;
    // One cell of room on either side of the glyph, so ink that leaves its cell can be found and
    // kept.
    margin = shape.cell.width();
    scratch = QImage(shape.cell.width() * 2 + 2 * margin, shape.cell.height(), QImage::Format_RGB32);
    scratch.setDevicePixelRatio(shape.devicePixelRatio);
    // A block must hold the largest single request: a sprite two cells wide, or an overhang of a
    // full margin on both sides, which is as large. With cells of 10 by 20 that is 400 pixels.
    const size_t size = std::max(blockPixels, size_t(2 * shape.cell.width() * shape.cell.height()));
    if (size != blockSize) blocks.clear();
    blockSize = size;
    masks.clear();
    maskPixels = 0;
    clear();
}

// The blocks stay allocated and the masks stay too, since they own their pixels: sprites can be
// coloured again without drawing glyphs. lastStyle points into styles, so it must go with them.
void TerminalSprites::clear() {
    lastStyle = nullptr;
    styles.clear();
    sprites.clear();
    overhangs.clear();
    current = 0;
    used = 0;
}

// Masks can go alone, because sprites and kept overhangs are copies. The second check may clear
// everything, so call this only while no sprite or style is in use.
void TerminalSprites::trim() {
    if (maskPixels > pixelLimit / 4) {
        masks.clear();
        maskPixels = 0;
    }
    if (current * blockSize + used > pixelLimit || styles.size() > styleLimit) clear();
}

quint32* TerminalSprites::allocate(size_t pixels) {
    // A request never straddles blocks: with blocks of 1000 and 900 used, asking for 200 starts
    // the next block and leaves 100 idle until clear(). After a clear() the next block often
    // exists already.
    if (!blocks.empty() && used + pixels > blockSize) {
        ++current;
        used = 0;
    }
    if (current == blocks.size()) blocks.push_back(std::make_unique_for_overwrite<quint32[]>(blockSize));
    quint32* out = blocks[current].get() + used;
    used += pixels;
    return out;
}

TerminalSprites::Style& TerminalSprites::style(QRgb foreground, QRgb background, int variant,
                                               int decorations) {
    if (lastStyle && lastStyle->foreground == foreground && lastStyle->background == background &&
        lastStyle->variant == variant && lastStyle->decorations == decorations)
        return *lastStyle;
    auto [found, added] = styles.try_emplace(styleKey(foreground, background, variant, decorations));
    if (added) {
        found->second.foreground = foreground;
        found->second.background = background;
        found->second.variant = variant;
        found->second.decorations = decorations;
    }
    lastStyle = &found->second;
    return *lastStyle;
}

const TerminalSprites::Mask& TerminalSprites::mask(const Key& key) {
    auto found = masks.find(key);
    if (found != masks.end()) return found->second;

    // White on black, so each channel's value is the glyph's coverage (also under subpixel smoothing).
    QString text;
    for (uint32_t code : key.chars) {
        if (code == 0) break;
        const char32_t part = code;
        text += QString::fromUcs4(&part, 1);
    }
    const qreal ratio = shape.devicePixelRatio;
    const int width = shape.cell.width() * key.width;
    const int height = shape.cell.height();
    scratch.fill(Qt::black);
    // Drawn as the cell's own rectangles, never reaching beyond it.
    const bool blockElement = TerminalBlockElements::isBlockElement(key.chars[0]) && key.chars[1] == 0;
    if (blockElement) TerminalBlockElements::draw(key.chars[0], scratch, QRect(margin, 0, width, height));
    {
        QPainter painter(&scratch);
        painter.setPen(Qt::white);
        painter.setFont(fonts[static_cast<size_t>(key.variant)]);
        // The geometry is in device pixels but the painter works in logical ones, hence the
        // divisions by the ratio.
        painter.translate(margin / ratio, 0);
        if (!blockElement && text != QLatin1String(" ")) {
            painter.save();
            painter.scale(shape.glyphScale, shape.glyphScale);
            // The baseline is divided by the glyph scale because the painter multiplies it again:
            // ascent 24, ratio 2 and scale 1.5 give 8, which lands at 12 logical or 24 device
            // pixels.
            painter.drawText(QPointF(0, shape.ascent / ratio / shape.glyphScale), text);
            painter.restore();
        }
        auto line = [&](int top) {
            painter.fillRect(QRectF(0, top / ratio, width / ratio, shape.lineWidth / ratio), Qt::white);
        };
        // Kept inside the cell when the descent is small: height 20, ascent 18 and thickness 2 put
        // it at 18, not 20.
        if (key.decorations & underline)
            line(std::min(shape.ascent + shape.lineWidth, height - shape.lineWidth));
        if (key.decorations & strike) line(height / 2);
    }
    const size_t count = size_t(width) * size_t(height);
    Mask made;
    made.pixels = std::make_unique_for_overwrite<quint32[]>(count);
    for (int y = 0; y < height; ++y)
        std::memcpy(made.pixels.get() + y * width, scratch.constScanLine(y) + margin * sizeof(quint32),
                    size_t(width) * sizeof(quint32));
    maskPixels += count;

    // The columns inked on either side of the cell.
    const auto inked = [&](int x) {
        for (int y = 0; y < height; ++y)
            if (reinterpret_cast<const quint32*>(scratch.constScanLine(y))[x] & 0xffffff) return true;
        return false;
    };
    // Both scans run inward from the outer edge, so gaps within the ink are kept. With margin and
    // width 10, ink from column 7 to 21 gives left 7 and right 22: an overhang of 3 and 2.
    int left = 0;
    while (left < margin && !inked(left))
        ++left;
    int right = margin + width + margin;
    while (right > margin + width && !inked(right - 1))
        --right;
    Overhang& overhang = made.overhang;
    overhang.left = margin - left;
    overhang.right = right - margin - width;
    if (overhang.left + overhang.right > 0) {
        const int across = overhang.left + overhang.right;
        made.outside = std::make_unique_for_overwrite<quint32[]>(size_t(across) * size_t(height));
        // Each row packs the left strip and then the right one, without the cell between them.
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const quint32*>(scratch.constScanLine(y));
            quint32* to = made.outside.get() + y * across;
            std::memcpy(to, line + left, size_t(overhang.left) * sizeof(quint32));
            std::memcpy(to + overhang.left, line + margin + width, size_t(overhang.right) * sizeof(quint32));
        }
        overhang.coverage = made.outside.get();
        maskPixels += size_t(across) * size_t(height);
    }
    // Moving the mask moves only ownership of its arrays, so overhang.coverage still points at the
    // right pixels.
    return masks.emplace(key, std::move(made)).first->second;
}

// A copy of a mask's overhang that lives as long as the sprites do.
const TerminalSprites::Overhang* TerminalSprites::keep(const Overhang& overhang) {
    if (!overhang.coverage) return nullptr;
    const size_t count = size_t(overhang.left + overhang.right) * size_t(shape.cell.height());
    quint32* coverage = allocate(count);
    std::memcpy(coverage, overhang.coverage, count * sizeof(quint32));
    return &overhangs.emplace_back(Overhang{overhang.left, overhang.right, coverage});
}

const quint32* TerminalSprites::made(Style& style, const TerminalCell& cell, int width,
                                     const Overhang** overhang) {
    Key key;
    // The style field is left alone here, so one mask serves every colour; only spriteKey carries
    // the colours.
    key.chars = cell.chars;
    key.variant = style.variant;
    key.decorations = style.decorations;
    key.width = width;
    const bool ascii = width == 1 && cell.chars[0] < 128 && cell.chars[1] == 0;
    Key spriteKey = key;
    spriteKey.style = styleKey(style.foreground, style.background, style.variant, style.decorations);
    // ASCII sprites live in the style's own tables, and a call for one makes it anew without
    // looking there, so the tables are to be consulted first. An empty cell counts as ASCII code 0
    // and yields background plus decorations.
    if (!ascii) {
        auto found = sprites.find(spriteKey);
        if (found != sprites.end()) {
            if (overhang) *overhang = found->second.overhang;
            return found->second.sprite;
        }
    }

    const Mask& coverage = mask(key);
    const size_t count = size_t(shape.cell.width() * width) * size_t(shape.cell.height());
    quint32* pixels = allocate(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = blended(style.foreground, style.background, coverage.pixels[i]);
    const Overhang* outside = keep(coverage.overhang);
    if (ascii) {
        style.ascii[cell.chars[0]] = pixels;
        style.asciiOverhang[cell.chars[0]] = outside;
    } else {
        sprites.emplace(spriteKey, Made{pixels, outside});
    }
    if (overhang) *overhang = outside;
    return pixels;
}

// The image wraps the sprite's pixels without copying them, so it must not outlive the next
// clear() unless detached.
QImage TerminalSprites::image(const quint32* sprite, int width) const {
    const int pixels = shape.cell.width() * width;
    QImage out(reinterpret_cast<const uchar*>(sprite), pixels, shape.cell.height(),
               pixels * int(sizeof(quint32)), QImage::Format_RGB32);
    out.setDevicePixelRatio(shape.devicePixelRatio);
    return out;
}

} // namespace corvask
