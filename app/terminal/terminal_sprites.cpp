#include "app/terminal/terminal_sprites.h"

#include <QHashFunctions>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace corvask {

namespace {

quint64 styleKey(QRgb foreground, QRgb background, int variant, int decorations) {
    return (quint64(foreground & 0xffffff) << 28) | (quint64(background & 0xffffff) << 4) |
           quint64((variant << 2) | decorations);
}

// `background` moved towards `foreground` by the coverage of each channel.
quint32 blended(QRgb foreground, QRgb background, quint32 coverage) {
    auto channel = [&](int shift) {
        const int from = int((background >> shift) & 0xff);
        const int to = int((foreground >> shift) & 0xff);
        const int amount = int((coverage >> shift) & 0xff);
        return quint32(from + ((to - from) * amount + (to > from ? 127 : -127)) / 255) << shift;
    };
    return 0xff000000u | channel(16) | channel(8) | channel(0);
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
    scratch = QImage(shape.cell.width() * 2, shape.cell.height(), QImage::Format_RGB32);
    scratch.setDevicePixelRatio(shape.devicePixelRatio);
    const size_t size = std::max(blockPixels, size_t(2 * shape.cell.width() * shape.cell.height()));
    if (size != blockSize) blocks.clear();
    blockSize = size;
    masks.clear();
    maskPixels = 0;
    clear();
}

void TerminalSprites::clear() {
    lastStyle = nullptr;
    styles.clear();
    sprites.clear();
    current = 0;
    used = 0;
}

void TerminalSprites::trim() {
    if (maskPixels > pixelLimit / 4) {
        masks.clear();
        maskPixels = 0;
    }
    if (current * blockSize + used > pixelLimit || styles.size() > styleLimit) clear();
}

quint32* TerminalSprites::allocate(size_t pixels) {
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

const quint32* TerminalSprites::mask(const Key& key) {
    auto found = masks.find(key);
    if (found != masks.end()) return found->second.get();

    // White on black, so each channel's value is the glyph's coverage (also under subpixel smoothing).
    QString text;
    for (uint32_t code : key.chars) {
        if (code == 0) break;
        const char32_t part = code;
        text += QString::fromUcs4(&part, 1);
    }
    const qreal ratio = shape.devicePixelRatio;
    const int width = shape.cell.width() * key.width;
    scratch.fill(Qt::black);
    {
        QPainter painter(&scratch);
        painter.setPen(Qt::white);
        painter.setFont(fonts[static_cast<size_t>(key.variant)]);
        if (text != QLatin1String(" ")) {
            painter.save();
            painter.scale(shape.glyphScale, shape.glyphScale);
            painter.drawText(QPointF(0, shape.ascent / ratio / shape.glyphScale), text);
            painter.restore();
        }
        auto line = [&](int top) {
            painter.fillRect(QRectF(0, top / ratio, width / ratio, shape.lineWidth / ratio), Qt::white);
        };
        if (key.decorations & underline)
            line(std::min(shape.ascent + shape.lineWidth, shape.cell.height() - shape.lineWidth));
        if (key.decorations & strike) line(shape.cell.height() / 2);
    }
    const size_t count = size_t(width) * size_t(shape.cell.height());
    auto pixels = std::make_unique_for_overwrite<quint32[]>(count);
    for (int y = 0; y < shape.cell.height(); ++y)
        std::memcpy(pixels.get() + y * width, scratch.constScanLine(y), size_t(width) * sizeof(quint32));
    maskPixels += count;
    return masks.emplace(key, std::move(pixels)).first->second.get();
}

const quint32* TerminalSprites::made(Style& style, const TerminalCell& cell, int width) {
    Key key;
    key.chars = cell.chars;
    key.variant = style.variant;
    key.decorations = style.decorations;
    key.width = width;
    const bool ascii = width == 1 && cell.chars[0] < 128 && cell.chars[1] == 0;
    Key spriteKey = key;
    spriteKey.style = styleKey(style.foreground, style.background, style.variant, style.decorations);
    if (!ascii) {
        auto found = sprites.find(spriteKey);
        if (found != sprites.end()) return found->second;
    }

    const quint32* coverage = mask(key);
    const size_t count = size_t(shape.cell.width() * width) * size_t(shape.cell.height());
    quint32* pixels = allocate(count);
    for (size_t i = 0; i < count; ++i)
        pixels[i] = blended(style.foreground, style.background, coverage[i]);
    if (ascii)
        style.ascii[cell.chars[0]] = pixels;
    else
        sprites.emplace(spriteKey, pixels);
    return pixels;
}

QImage TerminalSprites::image(const quint32* sprite, int width) const {
    const int pixels = shape.cell.width() * width;
    QImage out(reinterpret_cast<const uchar*>(sprite), pixels, shape.cell.height(),
               pixels * int(sizeof(quint32)), QImage::Format_RGB32);
    out.setDevicePixelRatio(shape.devicePixelRatio);
    return out;
}

} // namespace corvask
