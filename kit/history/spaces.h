#pragma once

#include <QStringView>

namespace corvask {

// Trims tabs and space separators at both ends; line breaks stay.
QStringView trimmedSpaces(QStringView text);

} // namespace corvask
