/*
 * Turns terminal styles into plain text by layers: the optional overload hands a present style to
 * the style overload, which uses the colour map overload for both its base and its dark colours.
 * Spaces separate colours within a map, and " | " separates the parts of a style.
 */
#include "support/terminal_style_text.h"

#include <QStringList>

namespace corvask::testing {

QString describe(const TerminalColorMap& colors) {
    QStringList entries;
    for (auto entry = colors.constBegin(); entry != colors.constEnd(); ++entry) {
        const TerminalColorSlot& slot = entry.key();
        QString name;
        switch (slot.kind) {
        case TerminalColorSlot::Kind::background:
            name = QStringLiteral("background");
            break;
        case TerminalColorSlot::Kind::foreground:
            name = QStringLiteral("foreground");
            break;
        case TerminalColorSlot::Kind::cursor:
            name = QStringLiteral("cursor");
            break;
        case TerminalColorSlot::Kind::selection:
            name = QStringLiteral("selection");
            break;
        // The index is read for this kind alone, so slot 3 becomes "ansi3".
        case TerminalColorSlot::Kind::ansi:
            name = QStringLiteral("ansi") + QString::number(slot.index);
            break;
        }
        entries.append(name + QLatin1Char('=') + entry.value().hexText());
    }
    return entries.join(QLatin1Char(' '));
}

QString describe(const TerminalStyle& style) {
    // The base colours take the first place even when their map is empty: with only a size of 13
    // the text is " | size=13".
    QStringList parts{describe(style.colors)};
    if (style.darkColors) parts.append(QStringLiteral("dark: ") + describe(*style.darkColors));
    if (style.fontFamily) parts.append(QStringLiteral("font=") + *style.fontFamily);
    if (style.fontSize) parts.append(QStringLiteral("size=") + QString::number(*style.fontSize));
    return parts.join(QLatin1String(" | "));
}

QString describe(const std::optional<TerminalStyle>& style) {
    // The dereference selects the style overload; passing the optional itself would call this
    // function again without end.
    return style ? describe(*style) : QStringLiteral("none");
}

} // namespace corvask::testing
