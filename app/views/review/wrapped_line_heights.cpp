/*
 * Looks a line's wrapped height up by its text and measures only on a miss. A call with another
 * font or width empties the cache first, so callers that alternate between two widths gain nothing
 * from it.
 */
#include "app/views/review/wrapped_line_heights.h"

#include <QFontMetrics>
#include <QRect>

#include <algorithm>

namespace corvask {

namespace {
qsizetype measured = 0;
}

qsizetype WrappedLineHeights::measurements() {
    return measured;
}

int WrappedLineHeights::height(const QString& text, const QFont& font, int width) {
    if (width != m_width || font != m_font) {
        m_heights.clear();
        m_width = width;
        m_font = font;
    }
    if (const auto known = m_heights.constFind(text); known != m_heights.cend()) return *known;
    ++measured;
    const QFontMetrics metrics(font);
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, width, 1000000), Qt::TextWrapAnywhere, text);
    // An empty text still takes one full line.
    const int lineHeight = std::max(metrics.lineSpacing(), wrapped.height());
    if (m_heights.size() >= limit) m_heights.clear();
    m_heights.insert(text, lineHeight);
    return lineHeight;
}

} // namespace corvask
