#pragma once

#include <QString>

namespace corvask {

// A tooltip that shows the text exactly as written: Qt guesses rich text in tooltips, so text from a
// repository (names, subjects, paths) is escaped and marked as rich text.
QString plainToolTip(const QString& text);

} // namespace corvask
