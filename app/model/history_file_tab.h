#pragma once

#include <QtGlobal>

namespace corvask {

// What the history shows of one file: the commits that changed it, or its blame.
enum class HistoryFileTab : quint8 { changes, blame };

} // namespace corvask
