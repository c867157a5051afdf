/*
 * Measures the contrast of two colours by the WCAG formula and shifts a foreground until it is
 * readable. `adjusted` tries blends towards white or black and judges each with `ratio`.
 */
#include "app/terminal/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace corvask {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& color) {
    // The weights add up to 1, so white has luminance 1 and black 0, which gives the highest
    // ratio, 1.05 / 0.05 = 21.
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

QColor mixed(const QColor& from, const QColor& to, double amount) {
    auto mix = [&](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * amount)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace

double ColorContrast::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::adjusted(const QColor& foreground, const QColor& background, double minimum) {
    if (minimum <= 1 || ratio(foreground, background) >= minimum) return foreground;
    const QColor target =
        ratio(Qt::white, background) >= ratio(Qt::black, background) ? QColor(Qt::white) : QColor(Qt::black);
    // The ratio grows steadily along the way to the target: a short bisection finds the least change.
    double low = 0;
    double high = 1;
    // Twelve halvings narrow the amount to 1/4096, finer than one step of an 8-bit channel.
    for (int i = 0; i < 12; ++i) {
        const double middle = (low + high) / 2;
        if (ratio(mixed(foreground, target, middle), background) >= minimum)
            high = middle;
        else
            low = middle;
    }
    // `high` is the smallest amount tried that reached the minimum. If none did, it is still 1 and
    // the result is plain white or black.
    return mixed(foreground, target, high);
}

} // namespace corvask
