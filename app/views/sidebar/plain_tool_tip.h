#pragma once

#include <QString>

namespace corvask {

// Repository text (branch names, commit subjects) as a tooltip that Qt never reads as markup.
inline QString plainToolTip(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return QStringLiteral("<p style='white-space:pre'>") + escaped + QStringLiteral("</p>");
}

} // namespace corvask
