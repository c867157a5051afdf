#pragma once

#include "app/terminal/terminal_cell.h"

#include <QByteArray>

#include <vterm.h>

namespace corvask {

// The pen codes (SGR) that colour a flood's text, carried out as libvterm 0.1.4 carries them out, with
// bold bright: libvterm spent a large share of a flood's time on them. Only the common ones are taken;
// any other code, or a form that is not plain, is left for libvterm.
namespace TerminalPenCodes {

// The codes between CSI and `m` applied to `pen`, with the default colours for 39, 49 and a reset; false,
// and `pen` as it was, when any of them is left for libvterm.
bool apply(const char* parameters, const char* end, TerminalCell& pen, const VTermColor& defaultForeground,
           const VTermColor& defaultBackground);

// A sequence that sets libvterm's pen to `pen`, one that came from its codes.
QByteArray settingAll(const TerminalCell& pen);

} // namespace TerminalPenCodes

} // namespace corvask
