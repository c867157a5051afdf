/*
 * Holds the two built-in palettes and maps a slot to the palette field it stands for. Reading and
 * writing share one index check that ends the program for an ANSI index outside 0-15, so a caller
 * whose slots may carry other indexes has to filter them first, as TerminalStyle::resolvedColors
 * does.
 */
#include "kit/terminalstyle/terminal_colors.h"

#include <QtGlobal>

namespace corvask {

namespace {

TerminalColors palette(std::uint32_t background, std::uint32_t foreground, std::uint32_t cursor,
                       std::uint32_t selection, const std::array<std::uint32_t, 16>& ansi) {
    TerminalColors colors{RGB::fromNumber(background),
                          RGB::fromNumber(foreground),
                          RGB::fromNumber(cursor),
                          RGB::fromNumber(selection),
                          {}};
    for (std::size_t i = 0; i < ansi.size(); ++i)
        colors.ansi[i] = RGB::fromNumber(ansi[i]);
    return colors;
}

std::size_t checkedIndex(const TerminalColorSlot& slot) {
    // Tested while still signed: after the conversion to size_t, -1 would be a huge index into the
    // array.
    if (slot.index < 0 || slot.index > 15) qFatal("ANSI colour index %d is outside 0-15", slot.index);
    return std::size_t(slot.index);
}

} // namespace

RGB TerminalColors::color(const TerminalColorSlot& slot) const {
    switch (slot.kind) {
    case TerminalColorSlot::Kind::background:
        return background;
    case TerminalColorSlot::Kind::foreground:
        return foreground;
    case TerminalColorSlot::Kind::cursor:
        return cursor;
    case TerminalColorSlot::Kind::selection:
        return selection;
    case TerminalColorSlot::Kind::ansi:
        return ansi[checkedIndex(slot)];
    }
    // Each kind returns above. A new kind needs a case here and in setColor, since reaching this
    // line is undefined behaviour.
    Q_UNREACHABLE();
}

void TerminalColors::setColor(const TerminalColorSlot& slot, const RGB& color) {
    switch (slot.kind) {
    case TerminalColorSlot::Kind::background:
        background = color;
        return;
    case TerminalColorSlot::Kind::foreground:
        foreground = color;
        return;
    case TerminalColorSlot::Kind::cursor:
        cursor = color;
        return;
    case TerminalColorSlot::Kind::selection:
        selection = color;
        return;
    case TerminalColorSlot::Kind::ansi:
        ansi[checkedIndex(slot)] = color;
        return;
    }
}

const TerminalColors& TerminalColors::dark() {
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held. The arguments are background, foreground, cursor and selection, then ANSI 0 to 15 in
    // order.
    static const TerminalColors colors =
        palette(0x17181B, 0xD8DADF, 0xE8B04B, 0x3A3D45,
                {0x2B2D33, 0xE5737B, 0x93C98C, 0xE3C27E, 0x79A6E6, 0xC79BDD, 0x6EC3C9, 0xC4C7CE, 0x6A6E78,
                 0xF09AA0, 0xB0DBA9, 0xF0D7A3, 0xA0C1F0, 0xDABBE9, 0x98D7DB, 0xF1F2F4});
    return colors;
}

const TerminalColors& TerminalColors::light() {
    static const TerminalColors colors =
        palette(0xFBFBFA, 0x1E2024, 0x8F5C08, 0xD5D9E0,
                {0x1E2024, 0xB3262F, 0x2E7A33, 0x8A5A07, 0x2457A6, 0x7A3EA3, 0x0E717A, 0x868A93, 0x5D616B,
                 0xC23640, 0x2F7F35, 0x8F6008, 0x3168B8, 0x8A4CB4, 0x107A84, 0xC9CCD2});
    return colors;
}

} // namespace corvask
