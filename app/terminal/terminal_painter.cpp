#include "app/terminal/terminal_painter.h"

#include "app/terminal/color_contrast.h"

#include <QFontMetricsF>

#include <cmath>

namespace corvask {

namespace {

constexpr uint32_t wideContinuation = static_cast<uint32_t>(-1);

} // namespace

TerminalPainter::TerminalPainter() {
    // xterm's 256 colours beyond the first 16: a 6×6×6 cube and 24 greys.
    static const int levels[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 16; i < 232; ++i) {
        const int n = i - 16;
        indexed[static_cast<size_t>(i)] = QColor(levels[n / 36], levels[(n / 6) % 6], levels[n % 6]);
    }
    for (int i = 232; i < 256; ++i) {
        const int grey = 8 + 10 * (i - 232);
        indexed[static_cast<size_t>(i)] = QColor(grey, grey, grey);
    }
    setColors(palette);
    QFont initial(QStringLiteral("monospace"));
    initial.setStyleHint(QFont::TypeWriter);
    initial.setPointSizeF(12);
    setFont(initial);
}

void TerminalPainter::setFont(const QFont& requested) {
    for (int variant = 0; variant < 4; ++variant) {
        QFont font = requested;
        font.setKerning(false);
        font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
        if (variant & 1) font.setBold(true);
        if (variant & 2) font.setItalic(true);
        fonts[static_cast<size_t>(variant)] = font;
        rawFonts[static_cast<size_t>(variant)] = QRawFont::fromFont(font);
        asciiGlyphs[static_cast<size_t>(variant)].fill(0);
    }
    const QFontMetricsF metrics(fonts[0]);
    // Whole pixels: glyphs then sit on pixel boundaries (one cached image per glyph, no seams between
    // backgrounds) at the cost of a fraction of a pixel between letters.
    width = std::max<qreal>(1, std::round(metrics.horizontalAdvance(QLatin1Char('M'))));
    height = std::max<qreal>(1, std::ceil(metrics.height()));
    ascent = std::round(metrics.ascent());
    lineWidth = std::max<qreal>(1, metrics.lineWidth());
}

void TerminalPainter::setColors(const TerminalViewColors& colors) {
    palette = colors;
    for (size_t i = 0; i < 16; ++i) indexed[i] = colors.ansi[i];
    readableCache.clear();
    lastReadableKey = ~0ull;
}

void TerminalPainter::setMinimumContrast(double ratio) {
    contrast = ratio;
    readableCache.clear();
    lastReadableKey = ~0ull;
}

QRgb TerminalPainter::colorOf(const VTermColor& color, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&color)) return palette.foreground.rgb();
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&color)) return palette.background.rgb();
    if (VTERM_COLOR_IS_INDEXED(&color)) return indexed[color.indexed.idx].rgb();
    return qRgb(color.rgb.red, color.rgb.green, color.rgb.blue);
}

QColor TerminalPainter::foregroundOf(const VTermScreenCell& cell) const {
    const QRgb background = backgroundOf(cell).rgb();
    return QColor::fromRgb(readable(cell.attrs.reverse ? colorOf(cell.bg, false) : colorOf(cell.fg, true), background));
}

QColor TerminalPainter::backgroundOf(const VTermScreenCell& cell) const {
    return QColor::fromRgb(cell.attrs.reverse ? colorOf(cell.fg, true) : colorOf(cell.bg, false));
}

QRgb TerminalPainter::readable(QRgb text, QRgb background) const {
    if (contrast <= 1) return text;
    const quint64 key = (quint64(text & 0xffffff) << 24) | (background & 0xffffff);
    if (key == lastReadableKey) return lastReadable;
    auto found = readableCache.constFind(key);
    if (found == readableCache.constEnd()) {
        if (readableCache.size() > 4096) readableCache.clear();
        found = readableCache.insert(key, ColorContrast::adjusted(QColor::fromRgb(text), QColor::fromRgb(background), contrast).rgb());
    }
    lastReadableKey = key;
    lastReadable = *found;
    return lastReadable;
}

quint32 TerminalPainter::glyphOf(int variant, char32_t code) {
    auto& cache = asciiGlyphs[static_cast<size_t>(variant)];
    if (code < 128 && cache[code]) return cache[code];
    const QRawFont& raw = rawFonts[static_cast<size_t>(variant)];
    if (!raw.isValid()) return 0;
    QChar units[2];
    int count = 0;
    if (QChar::requiresSurrogates(code)) {
        units[0] = QChar(QChar::highSurrogate(code));
        units[1] = QChar(QChar::lowSurrogate(code));
        count = 2;
    } else {
        units[0] = QChar(static_cast<char16_t>(code));
        count = 1;
    }
    quint32 glyphs[2] = {0, 0};
    int found = 2;
    if (!raw.glyphIndexesForChars(units, count, glyphs, &found) || found != 1) return 0;
    if (code < 128) cache[code] = glyphs[0];
    return glyphs[0];
}

void TerminalPainter::flush(QPainter& painter) {
    for (Run& run : runs) {
        if (run.glyphs.empty()) continue;
        QGlyphRun glyphRun;
        glyphRun.setRawFont(rawFonts[static_cast<size_t>(run.variant)]);
        glyphRun.setRawData(run.glyphs.data(), run.positions.data(), static_cast<int>(run.glyphs.size()));
        painter.setPen(QColor::fromRgb(run.color));
        painter.drawGlyphRun(QPointF(0, 0), glyphRun);
        run.glyphs.clear();
        run.positions.clear();
    }
}

void TerminalPainter::paintRow(QPainter& painter, QPointF origin, const std::vector<VTermScreenCell>& cells,
                               std::span<const Overlay> overlays) {
    const int count = static_cast<int>(cells.size());
    backgrounds.resize(cells.size());
    for (int column = 0; column < count; ++column)
        backgrounds[static_cast<size_t>(column)] = backgroundOf(cells[static_cast<size_t>(column)]).rgb();
    for (const Overlay& overlay : overlays) // the last one wins (the current match over other matches)
        for (int column = std::max(0, overlay.from); column < std::min(count, overlay.to); ++column)
            backgrounds[static_cast<size_t>(column)] = overlay.background.rgb();

    // Backgrounds, in runs of one colour; the default background is already there.
    const QRgb defaultBackground = palette.background.rgb();
    for (int column = 0; column < count;) {
        const QRgb color = backgrounds[static_cast<size_t>(column)];
        int end = column + 1;
        while (end < count && backgrounds[static_cast<size_t>(end)] == color) ++end;
        if (color != defaultBackground)
            painter.fillRect(QRectF(origin.x() + column * width, origin.y(), (end - column) * width, height),
                             QColor::fromRgb(color));
        column = end;
    }

    // Glyphs are queued by colour and font; anything the font lacks is drawn at once through Qt's fallback.
    const qreal baseline = origin.y() + ascent;
    for (int column = 0; column < count; ++column) {
        const VTermScreenCell& cell = cells[static_cast<size_t>(column)];
        const char32_t code = cell.chars[0];
        if (code == 0 || code == wideContinuation) continue;
        const QRgb color = readable(cell.attrs.reverse ? colorOf(cell.bg, false) : colorOf(cell.fg, true),
                                    backgrounds[static_cast<size_t>(column)]);
        const int variant = variantOf(cell);
        const qreal x = origin.x() + column * width;

        if (cell.attrs.underline || cell.attrs.strike) {
            const qreal span = std::max<int>(1, cell.width) * width;
            if (cell.attrs.underline)
                painter.fillRect(QRectF(x, baseline + lineWidth, span, lineWidth), QColor::fromRgb(color));
            if (cell.attrs.strike)
                painter.fillRect(QRectF(x, origin.y() + height / 2, span, lineWidth), QColor::fromRgb(color));
        }
        if (code == ' ') continue;

        const quint32 glyph = cell.chars[1] == 0 ? glyphOf(variant, code) : 0;
        if (glyph == 0) {
            QString text;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
                const char32_t part = cell.chars[i];
                text += QString::fromUcs4(&part, 1);
            }
            painter.setFont(fonts[static_cast<size_t>(variant)]);
            painter.setPen(QColor::fromRgb(color));
            painter.drawText(QPointF(x, baseline), text);
            continue;
        }
        const quint64 key = (quint64(color & 0xffffff) << 2) | static_cast<quint64>(variant);
        auto found = runIndex.constFind(key);
        if (found == runIndex.constEnd()) {
            if (runs.size() > 512) { // a frame of very many colours: draw what waits and start again
                flush(painter);
                runs.clear();
                runIndex.clear();
            }
            runs.push_back(Run{color, variant, {}, {}});
            found = runIndex.insert(key, runs.size() - 1);
        }
        Run& run = runs[*found];
        run.glyphs.push_back(glyph);
        run.positions.emplace_back(x, baseline);
    }
}

void TerminalPainter::paintCell(QPainter& painter, QPointF origin, const VTermScreenCell& cell, const QColor& color) {
    std::vector<VTermScreenCell> one{cell};
    one[0].attrs.reverse = 0;
    vterm_color_rgb(&one[0].fg, static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
    vterm_color_rgb(&one[0].bg, 0, 0, 0);
    one[0].bg.type = VTERM_COLOR_DEFAULT_BG;
    const double saved = contrast;
    contrast = 1; // the caller chose this colour against the cursor
    flush(painter);
    paintRow(painter, origin, one);
    flush(painter);
    contrast = saved;
}

} // namespace corvask
