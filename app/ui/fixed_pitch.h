#pragma once

#include <QFont>

namespace corvask {

// Whether the face `font` loads has its own glyph for every printable ASCII character, all of one
// advance. This is the test, not QFontInfo::fixedPitch(): that is fontconfig's spacing flag, which stays
// unset for a monospaced font with any glyph of another width (Noto Sans Mono, the Nerd Font families).
bool drawsFixedPitch(const QFont& font);

} // namespace corvask
