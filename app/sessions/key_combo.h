#pragma once

#include <QByteArray>
#include <QKeyCombination>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

namespace corvask {

// A key combination as stored: `keyCode` numbers keys the way the stored form always has (0 is A,
// 49 is the space bar) and `modifiers` holds the stored modifier bits, read as command = Ctrl,
// control = Super, option = Alt.
struct KeyCombo {
    static constexpr quint64 shift = 0x20000;
    static constexpr quint64 control = 0x40000;  // Super
    static constexpr quint64 option = 0x80000;   // Alt
    static constexpr quint64 command = 0x100000; // Ctrl

    uint32_t keyCode = 0;
    quint64 modifiers = 0;
    QString key;

    // Ctrl+Alt+Super+A.
    static KeyCombo defaultCombo();
    // Names of the keys that type no character of their own, by key code.
    static const QMap<uint32_t, QString>& keyNames();

    // The chord in the desktop's own words, such as "Meta+Ctrl+Alt+A".
    QString display() const;
    // The chord as Qt names it; a key code we have no key for gives Qt::Key_unknown.
    QKeyCombination qtCombination() const;
    // The X11 keysym of the key, 0 for a key code we have no key for.
    uint32_t keysym() const;
    // The keysym's name as XKB writes it ("a", "space", "F5"); empty for a key we have no key for.
    QString keysymName() const;

    // The stored number of a Qt key; none for a key the table does not have.
    static std::optional<uint32_t> keyCodeFor(Qt::Key key);
    // Qt's Ctrl, Alt, Shift and Meta as stored bits.
    static quint64 storedModifiers(Qt::KeyboardModifiers modifiers);

    QByteArray toJson() const;
    // Absent for anything but one object with a whole "keyCode" and "modifiers" in range and a
    // text "key", and for a combination without Ctrl, Alt or Super (it would take a plain key from
    // every program).
    static std::optional<KeyCombo> fromJson(const QByteArray& json);

    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

} // namespace corvask
