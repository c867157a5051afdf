#include "app/terminal/terminal_painter.h"

#include "app/terminal/color_contrast.h"

#include <QFontMetricsF>

#include <cmath>

namespace corvask {

namespace {

constexpr uint32_t wideContinuation = static_cast<uint32_t>(-1);

bool overlaps(const TerminalPainter::Overlay& overlay, int column) {
    return column >= overlay.from && column < overlay.to;
}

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
    width = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    height = std::max<qreal>(1, std::ceil(metrics.height()));
    ascent = std::round(metrics.ascent());
    lineWidth = std::max<qreal>(1, metrics.lineWidth());
}

void TerminalPainter::setColors(const TerminalViewColors& colors) {
    palette = colors;
    for (size_t i = 0; i < 16; ++i) indexed[i] = colors.ansi[i];
    readableCache.clear();
}

void TerminalPainter::setMinimumContrast(double ratio) {
    contrast = ratio;
    readableCache.clear();
}

QColor TerminalPainter::colorOf(const VTermColor& color, bool foreground) const {
    if (foreground && VTERM_COLOR_IS_DEFAULT_FG(&color)) return palette.foreground;
    if (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&color)) return palette.background;
    if (VTERM_COLOR_IS_INDEXED(&color)) return indexed[color.indexed.idx];
    return QColor(color.rgb.red, color.rgb.green, color.rgb.blue);
}

QColor TerminalPainter::foregroundOf(const VTermScreenCell& cell) const {
    const QColor background = backgroundOf(cell);
    return readable(cell.attrs.reverse ? colorOf(cell.bg, false) : colorOf(cell.fg, true), background);
}

QColor TerminalPainter::backgroundOf(const VTermScreenCell& cell) const {
    return cell.attrs.reverse ? colorOf(cell.fg, true) : colorOf(cell.bg, false);
}

QColor TerminalPainter::readable(const QColor& text, const QColor& background) const {
    if (contrast <= 1) return text;
    const quint64 key = (quint64(text.rgb() & 0xffffff) << 24) | (background.rgb() & 0xffffff);
    const auto found = readableCache.constFind(key);
    if (found != readableCache.constEnd()) return QColor::fromRgb(*found);
    const QColor result = ColorContrast::adjusted(text, background, contrast);
    if (readableCache.size() > 4096) readableCache.clear();
    readableCache.insert(key, result.rgb());
    return result;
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

void TerminalPainter::flushRun(QPainter& painter) {
    if (run.glyphs.isEmpty()) return;
    QGlyphRun glyphRun;
    glyphRun.setRawFont(rawFonts[static_cast<size_t>(run.variant)]);
    glyphRun.setGlyphIndexes(run.glyphs);
    glyphRun.setPositions(run.positions);
    painter.setPen(run.color);
    painter.drawGlyphRun(run.origin, glyphRun);
    run.glyphs.clear();
    run.positions.clear();
    run.variant = -1;
}

void TerminalPainter::paintRow(QPainter& painter, QPointF origin, const std::vector<VTermScreenCell>& cells,
                               std::span<const Overlay> overlays) {
    const int count = static_cast<int>(cells.size());
    auto overlayAt = [&](int column) -> const Overlay* {
        const Overlay* hit = nullptr;
        for (const Overlay& overlay : overlays)
            if (overlaps(overlay, column)) hit = &overlay; // the last one wins (current match over matches)
        return hit;
    };
    auto backgroundAt = [&](int column) {
        if (const Overlay* overlay = overlayAt(column)) return overlay->background;
        return backgroundOf(cells[static_cast<size_t>(column)]);
    };

    // Backgrounds, in runs of one colour; the default background is already there.
    for (int column = 0; column < count;) {
        const QColor color = backgroundAt(column);
        int end = column + 1;
        while (end < count && backgroundAt(end) == color) ++end;
        if (color != palette.background)
            painter.fillRect(QRectF(origin.x() + column * width, origin.y(), (end - column) * width, height), color);
        column = end;
    }

    // Glyphs: runs of one colour and font as glyph runs; anything the font lacks through Qt's fallback.
    const qreal baseline = origin.y() + ascent;
    run = Run{};
    for (int column = 0; column < count; ++column) {
        const VTermScreenCell& cell = cells[static_cast<size_t>(column)];
        const char32_t code = cell.chars[0];
        if (code == 0 || code == wideContinuation) continue;
        const QColor background = backgroundAt(column);
        const QColor color = readable(cell.attrs.reverse ? colorOf(cell.bg, false) : colorOf(cell.fg, true), background);
        const int variant = variantOf(cell);
        const qreal x = origin.x() + column * width;

        if (cell.attrs.underline || cell.attrs.strike) {
            const qreal span = std::max<int>(1, cell.width) * width;
            if (cell.attrs.underline)
                painter.fillRect(QRectF(x, baseline + lineWidth, span, lineWidth), color);
            if (cell.attrs.strike)
                painter.fillRect(QRectF(x, origin.y() + height / 2, span, lineWidth), color);
        }
        if (code == ' ') continue;

        const quint32 glyph = cell.chars[1] == 0 ? glyphOf(variant, code) : 0;
        if (glyph == 0) {
            flushRun(painter);
            QString text;
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i) {
                const char32_t part = cell.chars[i];
                text += QString::fromUcs4(&part, 1);
            }
            painter.setFont(fonts[static_cast<size_t>(variant)]);
            painter.setPen(color);
            painter.drawText(QPointF(x, baseline), text);
            continue;
        }
        if (run.variant != variant || run.color != color) {
            flushRun(painter);
            run.variant = variant;
            run.color = color;
            run.origin = QPointF(x, baseline);
        }
        run.glyphs.append(glyph);
        run.positions.append(QPointF(x - run.origin.x(), 0));
    }
    flushRun(painter);
}

void TerminalPainter::paintCell(QPainter& painter, QPointF origin, const VTermScreenCell& cell, const QColor& color) {
    std::vector<VTermScreenCell> one{cell};
    one[0].attrs.reverse = 0;
    VTermColor fixed;
    vterm_color_rgb(&fixed, static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()),
                    static_cast<uint8_t>(color.blue()));
    one[0].fg = fixed;
    vterm_color_rgb(&one[0].bg, 0, 0, 0);
    one[0].bg.type = VTERM_COLOR_DEFAULT_BG;
    const double saved = contrast;
    contrast = 1; // the caller chose this colour against the cursor
    paintRow(painter, origin, one);
    contrast = saved;
}

} // namespace corvask
