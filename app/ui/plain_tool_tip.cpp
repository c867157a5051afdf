/*
 * Wraps escaped text so its spaces and line breaks survive, and leaves empty text empty.
 */
#include "app/ui/plain_tool_tip.h"

namespace corvask {

QString plainToolTip(const QString& text) {
    if (text.isEmpty()) return text;
    return QStringLiteral("<qt style='white-space:pre-wrap'>") + text.toHtmlEscaped() +
           QStringLiteral("</qt>");
}

} // namespace corvask
