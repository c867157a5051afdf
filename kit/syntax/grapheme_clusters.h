#pragma once

#include <QStringView>
#include <vector>

namespace corvask {

// The user-perceived characters (extended grapheme clusters) of a text, by ICU's rules.
namespace GraphemeClusters {

// The UTF-16 offset at which each character starts, followed by the text's length; so character i
// spans [starts[i], starts[i + 1]) and a text of n characters gives n + 1 entries.
std::vector<int> boundaries(QStringView text);

// Whether every code unit is ASCII, where characters need no Unicode tables.
bool isAscii(QStringView text);

} // namespace GraphemeClusters

} // namespace corvask
