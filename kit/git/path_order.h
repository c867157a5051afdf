#pragma once

#include <QString>

namespace corvask {

// The one order of file lists: folders before the files beside them, names compared the way a file
// browser does (case-insensitive, digit runs by value, the user's locale).
namespace PathOrder {

// True when path a sorts before path b ("/"-separated, relative). A strict weak order.
bool areInIncreasingOrder(QStringView a, QStringView b);

} // namespace PathOrder

} // namespace corvask
