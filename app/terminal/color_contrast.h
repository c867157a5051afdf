#pragma once

#include <QColor>

namespace corvask::ColorContrast {

// WCAG contrast ratio of two colours (1 to 21).
double ratio(const QColor& a, const QColor& b);

// `foreground`, moved towards white or black (whichever lies further from the background) until it
// reaches `minimum` against `background`, or as far as it can go.
QColor adjusted(const QColor& foreground, const QColor& background, double minimum);

} // namespace corvask::ColorContrast
