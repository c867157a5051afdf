#include "app/terminal/terminal_painter.h"

#include "app/terminal/color_contrast.h"
#include "app/terminal/terminal_block_elements.h"
#include "app/terminal/terminal_font.h"
#include "app/terminal/terminal_palette.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QRegion>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <utility>

namespace corvask {

namespace {

// Same colours and the attributes that change how a cell is drawn.
bool looksAlike(const TerminalCell& a, const TerminalCell& b) {
    return a.foreground == b.foreground && a.background == b.background &&
           a.attributes.bold == b.attributes.bold && a.attributes.italic == b.attributes.italic &&
           a.attributes.underline == b.attributes.underline && a.attributes.strike == b.attributes.strike &&
           a.attributes.reverse == b.attributes.reverse;
}

// Writes a row's pieces from `first` on, a line of pixels `stride` pixels after the one above. A piece at
// a time, all its lines: its sprite is read in order, and the lines it leaves half written are finished
// by the next piece while they are still in the cache. `Width` is the cell's width in pixels when known
// at compile time (0 otherwise): a cell's line is then a handful of register moves rather than a call to
// memcpy, which would cost more than the copy itself.
template <int Width>
void drawPieces(quint32* first, qsizetype stride, QSize cell,
                std::span<const TerminalPainter::Piece> pieces) {
    const int width = Width ? Width : cell.width();
    const int height = cell.height();
    quint32* at = first;
    for (const TerminalPainter::Piece& piece : pieces) {
        const int pixels = piece.cells * width;
        if (!piece.sprite) {
            for (int y = 0; y < height; ++y)
                std::fill_n(at + y * stride, pixels, piece.background);
        } else if (piece.cells == 1) {
            for (int y = 0; y < height; ++y)
                std::memcpy(at + y * stride, piece.sprite + y * width, size_t(width) * sizeof(quint32));
        } else {
            for (int y = 0; y < height; ++y)
                std::memcpy(at + y * stride, piece.sprite + y * pixels, size_t(pixels) * sizeof(quint32));
        }
        at += pixels;
    }
}

// Blends what glyphs draw beyond their cells over the row's pixels (`width` of them a line), after every
// cell is drawn: a neighbour's background would otherwise cover it. Beyond the row's ends it is cut.
void drawOverhangs(quint32* first, qsizetype stride, int width, int height,
                   std::span<const TerminalPainter::Overhanging> overhanging) {
    for (const TerminalPainter::Overhanging& glyph : overhanging) {
        const TerminalSprites::Overhang& overhang = *glyph.overhang;
        const int across = overhang.left + overhang.right;
        // Pixels [from, to) of the row, from column `column` of the coverage on.
        auto blend = [&](int from, int to, int column) {
            const int start = std::max(from, 0);
            column += start - from;
            to = std::min(to, width);
            for (int y = 0; y < height; ++y) {
                quint32* line = first + y * stride;
                const quint32* coverage = overhang.coverage + y * across + column;
                for (int x = start; x < to; ++x)
                    if (const quint32 amount = coverage[x - start] & 0xffffff)
                        line[x] = TerminalSprites::blended(glyph.foreground, line[x], amount);
            }
        };
        blend(glyph.start - overhang.left, glyph.start, 0);
        blend(glyph.end, glyph.end + overhang.right, overhang.left);
    }
}

// Cells 4 to 24 pixels wide (the usual sizes at every scale) get a copy of drawPieces of their own.
constexpr int narrowestKnown = 4;
constexpr int knownWidths = 21;

template <int... Offsets>
void drawPiecesOfWidth(std::integer_sequence<int, Offsets...>, quint32* first, qsizetype stride, QSize cell,
                       std::span<const TerminalPainter::Piece> pieces) {
    using Draw = void (*)(quint32*, qsizetype, QSize, std::span<const TerminalPainter::Piece>);
    static constexpr Draw draws[] = {&drawPieces<narrowestKnown + Offsets>...};
    const int index = cell.width() - narrowestKnown;
    if (index >= 0 && index < int(sizeof...(Offsets)))
        draws[index](first, stride, cell, pieces);
    else
        drawPieces<0>(first, stride, cell, pieces);
}

// Where a row of `size` pixels drawn at `origin` lands in the image the painter draws on, when it can be
// written there as drawImage() would copy it: unscaled, at whole pixels, in an opaque format, all of it
// within the area being painted (an empty system clip bounds nothing). Null otherwise.
quint32* pixelsUnder(QPainter& painter, QPointF origin, QSize size, qsizetype& stride) {
    QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || painter.hasClipping() ||
        painter.opacity() != 1 || painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if (!image->isDetached() || (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
                                 format != QImage::Format_ARGB32_Premultiplied))
        return nullptr;
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate) return nullptr;
    const QPointF at = transform.map(origin);
    const QPoint pixel(qRound(at.x()), qRound(at.y()));
    if (QPointF(pixel) != at) return nullptr;
    const QRect rect(pixel, size);
    const QRegion clip = engine->systemClip();
    if (!image->rect().contains(rect) || (!clip.isEmpty() && !QRegion(rect).subtracted(clip).isEmpty()))
        return nullptr;
    stride = image->bytesPerLine() / qsizetype(sizeof(quint32));
    return reinterpret_cast<quint32*>(image->bits()) + pixel.y() * stride + pixel.x();
}

} // namespace

TerminalPainter::TerminalPainter() {
    for (int i = 16; i < 256; ++i)
        indexed[static_cast<size_t>(i)] = 0xff000000u | xtermExtendedColor(i);
    setColors(palette);
    QFont initial(QStringLiteral("monospace"));
    initial.setStyleHint(QFont::TypeWriter);
    initial.setPointSizeF(12);
    setFont(initial);
}

void TerminalPainter::setFont(const QFont& given, qreal shownSize) {
    requested = given;
    size = shownSize;
    for (int variant = 0; variant < 4; ++variant) {
        QFont font = given;
        font.setKerning(false);
        font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
        if (variant & 1) font.setBold(true);
        if (variant & 2) font.setItalic(true);
        fonts[static_cast<size_t>(variant)] = font;
    }
    updateGeometry();
}

void TerminalPainter::setDevicePixelRatio(qreal devicePixelRatio) {
    if (devicePixelRatio <= 0 || devicePixelRatio == ratio) return;
    ratio = devicePixelRatio;
    updateGeometry();
}

void TerminalPainter::updateGeometry() {
    const QFontMetricsF metrics(fonts[0]);
    const qreal scale = TerminalFont::scaleOf(fonts[0], size);
    // Whole device pixels: every cell's sprite then lands on pixel boundaries (no seams between
    // backgrounds) at the cost of a fraction of a pixel between letters.
    TerminalSprites::Geometry geometry;
    geometry.devicePixelRatio = ratio;
    geometry.glyphScale = scale;
    const qreal pixels = ratio * scale;
    geometry.cell = QSize(std::max(1, int(std::lround(metrics.horizontalAdvance(QLatin1Char('M')) * pixels))),
                          std::max(1, int(std::ceil(metrics.height() * pixels))));
    geometry.ascent = int(std::lround(metrics.ascent() * pixels));
    geometry.lineWidth = std::max(1, int(std::lround(metrics.lineWidth() * pixels)));
    sprites.setFonts(fonts, geometry);
}

void TerminalPainter::setColors(const TerminalViewColors& colors) {
    palette = colors;
    for (size_t i = 0; i < 16; ++i)
        indexed[i] = colors.ansi[i].rgb();
    defaultForeground = colors.foreground.rgb();
    defaultBackground = colors.background.rgb();
    sprites.clear(); // those of the old colours would only take room
    readableCache.clear();
    lastReadableKey = ~0ull;
}

void TerminalPainter::setMinimumContrast(double ratio) {
    contrast = ratio;
    readableCache.clear();
    lastReadableKey = ~0ull;
}

QRgb TerminalPainter::colorOf(const TerminalColor& color, bool foreground) const {
    switch (color.kind) {
    case TerminalColor::Kind::defaultColor:
        return foreground ? defaultForeground : defaultBackground;
    case TerminalColor::Kind::indexed:
        return indexed[static_cast<size_t>(color.index())];
    case TerminalColor::Kind::rgb:
        break;
    }
    return qRgb(color.red, color.green, color.blue);
}

QColor TerminalPainter::foregroundOf(const TerminalCell& cell) const {
    return QColor::fromRgb(foregroundRgb(cell, backgroundRgb(cell)));
}

QRgb TerminalPainter::foregroundRgb(const TerminalCell& cell, QRgb background) const {
    const QRgb text =
        cell.attributes.reverse ? colorOf(cell.background, false) : colorOf(cell.foreground, true);
    // A block element is a shape to sit flush against its neighbours, not text to read: moving its colour
    // by the background behind it would patch pictures made of blocks on several backgrounds.
    return isShape(cell) ? text : readable(text, background);
}

QColor TerminalPainter::backgroundOf(const TerminalCell& cell) const {
    return QColor::fromRgb(backgroundRgb(cell));
}

QRgb TerminalPainter::readable(QRgb text, QRgb background) const {
    if (contrast <= 1) return text;
    const quint64 key = (quint64(text & 0xffffff) << 24) | (background & 0xffffff);
    if (key == lastReadableKey) return lastReadable;
    auto found = readableCache.constFind(key);
    if (found == readableCache.constEnd()) {
        if (readableCache.size() > 4096) readableCache.clear();
        found = readableCache.insert(
            key, ColorContrast::adjusted(QColor::fromRgb(text), QColor::fromRgb(background), contrast).rgb());
    }
    lastReadableKey = key;
    lastReadable = *found;
    return lastReadable;
}

void TerminalPainter::paintRow(QPainter& painter, QPointF origin, const std::vector<TerminalCell>& cells,
                               std::span<const Overlay> overlays) {
    sprites.trim();
    const int count = static_cast<int>(cells.size());
    if (count == 0) return;
    overlaid.assign(overlays.empty() ? 0 : cells.size(), 0);
    for (const Overlay& overlay : overlays) // the last one wins (the current match over other matches)
        for (int column = std::max(0, overlay.from); column < std::min(count, overlay.to); ++column)
            overlaid[static_cast<size_t>(column)] = overlay.background.rgb();

    // The sprite (or plain background) of each stretch of the row first, then the pixels. Neighbours
    // mostly look alike, so a cell like the last one drawn takes its style without working it out again.
    pieces.clear();
    overhanging.clear();
    const int cellWidth = cellPixels().width();
    const TerminalCell* last = nullptr;
    TerminalSprites::Style* style = nullptr;
    bool lastShape = false;
    for (int column = 0; column < count;) {
        const TerminalCell& at = cells[static_cast<size_t>(column)];
        const QRgb over = overlaid.empty() ? 0 : overlaid[static_cast<size_t>(column)];
        const QRgb background = over ? over : backgroundRgb(at);
        const char32_t code = at.chars[0];
        if (code == 0 || code == TerminalCell::wideContinuation || (code == ' ' && decorationsOf(at) == 0)) {
            if (!pieces.empty() && !pieces.back().sprite && pieces.back().background == background)
                ++pieces.back().cells;
            else
                pieces.push_back({nullptr, background, 1});
            ++column;
            continue;
        }
        const bool shape = isShape(at);
        if (!last || !looksAlike(*last, at) || style->background != background || shape != lastShape) {
            style =
                &sprites.style(foregroundRgb(at, background), background, variantOf(at), decorationsOf(at));
            last = &at;
            lastShape = shape;
        }
        const int width = at.width == 2 && column + 1 < count ? 2 : 1;
        const TerminalSprites::Overhang* overhang = nullptr;
        pieces.push_back({sprites.sprite(*style, at, width, &overhang), background, width});
        if (overhang) {
            const int start = column * cellWidth;
            overhanging.push_back({start, start + width * cellWidth, overhang, style->foreground});
        }
        column += width;
    }

    // Written where it shows when the painter would copy it there as it is: the copy cost as much as the
    // rest of a paint. Otherwise composed in a row image that stays in the processor's cache, then put
    // in place with one copy.
    const QSize cell = cellPixels();
    const QSize size(count * cell.width(), cell.height());
    qsizetype stride = 0;
    auto draw = [&](quint32* pixels) {
        drawPiecesOfWidth(std::make_integer_sequence<int, knownWidths>(), pixels, stride, cell, pieces);
        drawOverhangs(pixels, stride, size.width(), size.height(), overhanging);
    };
    if (quint32* pixels = devicePixelRatio() == 1 ? pixelsUnder(painter, origin, size, stride) : nullptr) {
        draw(pixels);
        return;
    }
    if (rowImage.size() != size || rowImage.devicePixelRatio() != devicePixelRatio()) {
        rowImage = QImage(size, QImage::Format_RGB32);
        rowImage.setDevicePixelRatio(devicePixelRatio());
    }
    stride = rowImage.bytesPerLine() / 4;
    draw(reinterpret_cast<quint32*>(rowImage.bits()));
    painter.drawImage(origin, rowImage);
}

void TerminalPainter::paintCell(QPainter& painter, QPointF origin, const TerminalCell& cell, QRgb color,
                                QRgb background) {
    if (cell.chars[0] == 0 || cell.chars[0] == TerminalCell::wideContinuation) return;
    sprites.trim();
    const int width = cell.width == 2 ? 2 : 1;
    TerminalSprites::Style& style = sprites.style(color, background, variantOf(cell), decorationsOf(cell));
    painter.drawImage(origin, sprites.image(sprites.sprite(style, cell, width), width));
}

} // namespace corvask
