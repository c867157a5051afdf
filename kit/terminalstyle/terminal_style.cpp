/*
 * Lays a style's own colours over whichever built-in palette suits its background.
 */
#include "kit/terminalstyle/terminal_style.h"

namespace corvask {

TerminalColors TerminalStyle::resolvedColors(bool dark) const {
    const TerminalColorMap& chosen = dark && darkColors ? *darkColors : colors;
    const auto background = chosen.constFind(TerminalColorSlot::background());
    TerminalColors resolved = TerminalColors::defaults(dark);
    if (background != chosen.constEnd()) {
        // Contrast ratio against black: luminance 0.1 gives 3 and takes the dark defaults, 0.5
        // gives 11 and takes the light ones.
        const double contrastWithBlack = (background->luminance() + 0.05) / 0.05;
        resolved = contrastWithBlack < 7 ? TerminalColors::dark() : TerminalColors::light();
    }
    for (auto entry = chosen.constBegin(); entry != chosen.constEnd(); ++entry) {
        const TerminalColorSlot& slot = entry.key();
        // setColor would stop the program for such an index.
        if (slot.kind == TerminalColorSlot::Kind::ansi && (slot.index < 0 || slot.index > 15)) continue;
        resolved.setColor(slot, entry.value());
    }
    return resolved;
}

} // namespace corvask
