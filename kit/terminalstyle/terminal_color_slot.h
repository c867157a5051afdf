#pragma once

#include "kit/terminalstyle/rgb.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QMap>
#include <compare>

namespace corvask {

// Where a colour goes in a terminal. ANSI 0-7 are the normal colours (black, red, green, yellow, blue,
// magenta, cyan, white), 8-15 their bright forms; other indexes are carried but ignored by every consumer.
struct TerminalColorSlot {
    enum class Kind { background, foreground, cursor, selection, ansi };

    Kind kind = Kind::background;
    int index = 0; // meaningful for ansi only; always 0 otherwise

    static constexpr TerminalColorSlot background() { return {Kind::background, 0}; }
    static constexpr TerminalColorSlot foreground() { return {Kind::foreground, 0}; }
    static constexpr TerminalColorSlot cursor() { return {Kind::cursor, 0}; }
    static constexpr TerminalColorSlot selection() { return {Kind::selection, 0}; }
    static constexpr TerminalColorSlot ansi(int index) { return {Kind::ansi, index}; }

    // {"cursor": {}} or {"ansi": {"_0": 3}}.
    QJsonObject toJson() const;
    // Members that name no case are ignored; throws PlainError unless exactly one names a case.
    static TerminalColorSlot fromJson(const QJsonObject& object);

    // Declaration order of the kinds, then the index.
    friend constexpr auto operator<=>(const TerminalColorSlot&, const TerminalColorSlot&) = default;
};

inline size_t qHash(const TerminalColorSlot& slot, size_t seed = 0) {
    return qHashMulti(seed, int(slot.kind), slot.index);
}

// Colours a source sets, by slot; any subset of slots.
using TerminalColorMap = QMap<TerminalColorSlot, RGB>;

} // namespace corvask
