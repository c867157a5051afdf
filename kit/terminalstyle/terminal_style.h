#pragma once

#include "kit/terminalstyle/terminal_colors.h"

#include <QString>
#include <optional>

namespace corvask {

// What one source contributes: any subset of colours, perhaps separate dark colours, perhaps a font.
struct TerminalStyle {
    TerminalColorMap colors;                    // light appearance, or both when darkColors is absent
    std::optional<TerminalColorMap> darkColors; // only when the source tells light and dark apart
    std::optional<QString> fontFamily;
    std::optional<double> fontSize; // points

    // The full palette for one appearance. The defaults for the slots the style leaves out follow the
    // style's own background (a light style keeps light defaults in a dark appearance), or the
    // appearance when the chosen colours have no background.
    TerminalColors resolvedColors(bool dark) const;

    friend bool operator==(const TerminalStyle&, const TerminalStyle&) = default;
};

} // namespace corvask
