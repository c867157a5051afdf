#pragma once

#include <QStringList>

namespace corvask {

// How one conflict region is resolved.
enum class ConflictChoice : quint8 { ours, theirs, oursThenTheirs, theirsThenOurs };

// The first lines, then the second. When the first's last line lacks a line break, it gets the
// one the second's first line uses ("\r\n" or "\n"), so the two never run together.
QStringList joinedLines(const QStringList& first, const QStringList& second);

} // namespace corvask
