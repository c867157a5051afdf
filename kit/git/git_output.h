#pragma once

#include <QString>

namespace corvask::GitOutput {

// The text without line feeds and carriage returns at either end; spaces and tabs stay.
QString trimmingLineBreaks(const QString& text);

} // namespace corvask::GitOutput
