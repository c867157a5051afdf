#pragma once

#include "kit/terminalstyle/rgb.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// The colour and font objects of macOS keyed archives (as Terminal.app stores them), decoded without the
// platform: the root object must be of the asked class, and anything damaged or of another kind gives
// absent. Components are taken as sRGB.
namespace KeyedArchive {

struct Font {
    QString name; // PostScript name
    double size = 0;
    friend bool operator==(const Font&, const Font&) = default;
};

// An NSColor in an RGB, grey or CMYK colour space.
std::optional<RGB> color(const QByteArray& archive);

// An NSFont's name and point size.
std::optional<Font> font(const QByteArray& archive);

} // namespace KeyedArchive

} // namespace corvask
