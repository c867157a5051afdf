/*
 * Judges a font by looking up the glyphs of the printable ASCII characters in its raw face and
 * comparing their advances.
 */
#include "app/ui/fixed_pitch.h"

#include <QRawFont>

#include <algorithm>

namespace corvask {

bool drawsFixedPitch(const QFont& font) {
    // Built on the first call and kept; it runs from space (0x20) to tilde (0x7e).
    static const QString ascii = [] {
        QString text;
        for (char16_t c = 0x20; c < 0x7f; ++c)
            text += QChar(c);
        return text;
    }();
    const QRawFont raw = QRawFont::fromFont(font);
    if (!raw.isValid()) return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(ascii);
    // Glyph 0 is the font's "missing" box; a fallback font would draw that character instead.
    if (glyphs.size() != ascii.size() || glyphs.contains(0)) return false;
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    const qreal first = advances.front().x();
    // The fuzzy comparison lets rounding differences pass. It is relative, so a first advance of
    // zero is ruled out beforehand.
    return first > 0 && std::all_of(advances.begin(), advances.end(), [first](const QPointF& advance) {
               return qFuzzyCompare(advance.x(), first);
           });
}

} // namespace corvask
