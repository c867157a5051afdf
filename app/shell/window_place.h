#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace corvask {

// Where a window was on screen when it was kept: its area when not maximised (the frame left out)
// and whether it was maximised. Kept as a small JSON text.
struct WindowPlace {
    QRect normal;
    bool maximised = false;

    QByteArray data() const;
    // None for data that is empty, damaged or names no area.
    static std::optional<WindowPlace> fromData(const QByteArray& data);

    // The area on the screens there are now (each screen's available area): as kept while one screen
    // holds it whole; else on the screen that holds most of it (the first screen when none holds any
    // of it), made no larger than that screen with `titleRoom` left above for the title bar, nor
    // smaller than `least`, and moved onto it.
    QRect fitted(const QList<QRect>& screens, int titleRoom, QSize least) const;

    bool operator==(const WindowPlace&) const = default;
};

} // namespace corvask
