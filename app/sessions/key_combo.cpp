/*
 * Translates a stored key combination into a Qt chord, an X11 keysym, an XKB key name, display
 * text and JSON, and back from Qt keys and JSON. Key lookups go through one table, searched by
 * stored key code or by Qt key, and a code outside it gives an "unknown" result instead of an
 * error. Modifiers are mapped bit by bit, by two functions that must stay exact mirrors of each
 * other. Reading JSON checks types and ranges but not whether the table knows the key, so callers
 * have to handle an unknown one.
 */
#include "app/sessions/key_combo.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>

#include <cmath>

namespace corvask {

namespace {

// For keys that type a plain character the keysym equals its ASCII code; the others use X11's
// 0xff00 range. keysymName relies on both.
struct KeyEntry {
    uint32_t keyCode;
    Qt::Key qtKey;
    uint32_t keysym;
};

// The one table from stored key codes to Qt keys and X11 keysyms.
constexpr KeyEntry keyTable[] = {
    {0, Qt::Key_A, 'a'},
    {1, Qt::Key_S, 's'},
    {2, Qt::Key_D, 'd'},
    {3, Qt::Key_F, 'f'},
    {4, Qt::Key_H, 'h'},
    {5, Qt::Key_G, 'g'},
    {6, Qt::Key_Z, 'z'},
    {7, Qt::Key_X, 'x'},
    {8, Qt::Key_C, 'c'},
    {9, Qt::Key_V, 'v'},
    {11, Qt::Key_B, 'b'},
    {12, Qt::Key_Q, 'q'},
    {13, Qt::Key_W, 'w'},
    {14, Qt::Key_E, 'e'},
    {15, Qt::Key_R, 'r'},
    {16, Qt::Key_Y, 'y'},
    {17, Qt::Key_T, 't'},
    {18, Qt::Key_1, '1'},
    {19, Qt::Key_2, '2'},
    {20, Qt::Key_3, '3'},
    {21, Qt::Key_4, '4'},
    {22, Qt::Key_6, '6'},
    {23, Qt::Key_5, '5'},
    {24, Qt::Key_Equal, '='},
    {25, Qt::Key_9, '9'},
    {26, Qt::Key_7, '7'},
    {27, Qt::Key_Minus, '-'},
    {28, Qt::Key_8, '8'},
    {29, Qt::Key_0, '0'},
    {30, Qt::Key_BracketRight, ']'},
    {31, Qt::Key_O, 'o'},
    {32, Qt::Key_U, 'u'},
    {33, Qt::Key_BracketLeft, '['},
    {34, Qt::Key_I, 'i'},
    {35, Qt::Key_P, 'p'},
    {36, Qt::Key_Return, 0xff0d},
    {37, Qt::Key_L, 'l'},
    {38, Qt::Key_J, 'j'},
    {39, Qt::Key_Apostrophe, '\''},
    {40, Qt::Key_K, 'k'},
    {41, Qt::Key_Semicolon, ';'},
    {42, Qt::Key_Backslash, '\\'},
    {43, Qt::Key_Comma, ','},
    {44, Qt::Key_Slash, '/'},
    {45, Qt::Key_N, 'n'},
    {46, Qt::Key_M, 'm'},
    {47, Qt::Key_Period, '.'},
    {48, Qt::Key_Tab, 0xff09},
    {49, Qt::Key_Space, ' '},
    {50, Qt::Key_QuoteLeft, '`'},
    {51, Qt::Key_Backspace, 0xff08},
    {53, Qt::Key_Escape, 0xff1b},
    {96, Qt::Key_F5, 0xffc2},
    {97, Qt::Key_F6, 0xffc3},
    {98, Qt::Key_F7, 0xffc4},
    {99, Qt::Key_F3, 0xffc0},
    {100, Qt::Key_F8, 0xffc5},
    {101, Qt::Key_F9, 0xffc6},
    {103, Qt::Key_F11, 0xffc8},
    {109, Qt::Key_F10, 0xffc7},
    {111, Qt::Key_F12, 0xffc9},
    {115, Qt::Key_Home, 0xff50},
    {116, Qt::Key_PageUp, 0xff55},
    {117, Qt::Key_Delete, 0xffff},
    {118, Qt::Key_F4, 0xffc1},
    {119, Qt::Key_End, 0xff57},
    {120, Qt::Key_F2, 0xffbf},
    {121, Qt::Key_PageDown, 0xff56},
    {122, Qt::Key_F1, 0xffbe},
    {123, Qt::Key_Left, 0xff51},
    {124, Qt::Key_Right, 0xff53},
    {125, Qt::Key_Down, 0xff54},
    {126, Qt::Key_Up, 0xff52},
};

// Returns a pointer into the constant table, valid for the life of the program, or null for a code
// without a row, such as 10. qtCombination turns null into Qt::Key_unknown and keysym turns it
// into 0.
const KeyEntry* entry(uint32_t keyCode) {
    for (const KeyEntry& e : keyTable)
        if (e.keyCode == keyCode) return &e;
    return nullptr;
}

// A whole number in [0, limit]; JSON numbers arrive as doubles.
std::optional<quint64> wholeNumber(const QJsonValue& value, double limit) {
    if (!value.isDouble()) return std::nullopt;
    const double n = value.toDouble();
    // 49.0 passes, while 49.5 fails the floor test and -1 the sign test. The range must be checked
    // before the cast below, because converting a double that does not fit the integer type is
    // undefined.
    if (!std::isfinite(n) || n < 0 || n > limit || std::floor(n) != n) return std::nullopt;
    return static_cast<quint64>(n);
}

} // namespace

// Key code 0 is a real key, A, so zero must not be read as "no key". The modifiers add up to
// 0x1c0000.
KeyCombo KeyCombo::defaultCombo() {
    return {0, control | option | command, QStringLiteral("A")};
}

const QMap<uint32_t, QString>& KeyCombo::keyNames() {
    static const QMap<uint32_t, QString> names = [] {
        QMap<uint32_t, QString> m{
            {49, QStringLiteral("Space")}, {36, QStringLiteral("↩")},  {48, QStringLiteral("⇥")},
            {51, QStringLiteral("⌫")},     {117, QStringLiteral("⌦")}, {53, QStringLiteral("⎋")},
            {123, QStringLiteral("←")},    {124, QStringLiteral("→")}, {126, QStringLiteral("↑")},
            {125, QStringLiteral("↓")},
        };
        const uint32_t functionKeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
        // The position in the array gives the number: 122 comes first and becomes F1, 111 comes
        // twelfth and becomes F12. The codes themselves are not in order, so the list must not be
        // sorted.
        for (int i = 0; i < 12; ++i)
            m.insert(functionKeys[i], QStringLiteral("F%1").arg(i + 1));
        return m;
    }();
    return names;
}

// The reverse of entry(). Each Qt key has one row, so the result is unambiguous. The keypad's
// Qt::Key_Enter has no row and gives none, unlike Qt::Key_Return.
std::optional<uint32_t> KeyCombo::keyCodeFor(Qt::Key key) {
    for (const KeyEntry& e : keyTable)
        if (e.qtKey == key) return e.keyCode;
    return std::nullopt;
}

// Ctrl becomes the command bit and Meta the control bit, so the names cross over. Ctrl+Shift gives
// 0x100000 | 0x20000 = 0x120000. Other Qt modifiers, such as the keypad flag, are dropped. A
// change here needs the same change in qtCombination, or a recorded chord would come back as a
// different one.
quint64 KeyCombo::storedModifiers(Qt::KeyboardModifiers modifiers) {
    quint64 bits = 0;
    if (modifiers & Qt::ControlModifier) bits |= command;
    if (modifiers & Qt::AltModifier) bits |= option;
    if (modifiers & Qt::ShiftModifier) bits |= shift;
    if (modifiers & Qt::MetaModifier) bits |= control;
    return bits;
}

QKeyCombination KeyCombo::qtCombination() const {
    Qt::KeyboardModifiers mods;
    if (modifiers & command) mods |= Qt::ControlModifier;
    if (modifiers & option) mods |= Qt::AltModifier;
    if (modifiers & shift) mods |= Qt::ShiftModifier;
    if (modifiers & control) mods |= Qt::MetaModifier;
    // Stored bits other than the four above are ignored. With an unknown key the modifiers are
    // still returned, and display() uses them.
    const KeyEntry* e = entry(keyCode);
    return QKeyCombination(mods, e ? e->qtKey : Qt::Key_unknown);
}

uint32_t KeyCombo::keysym() const {
    const KeyEntry* e = entry(keyCode);
    return e ? e->keysym : 0;
}

QString KeyCombo::keysymName() const {
    const uint32_t sym = keysym();
    if ((sym >= 'a' && sym <= 'z') || (sym >= '0' && sym <= '9')) return QString(QChar(char16_t(sym)));
    // The function keys' keysyms are consecutive from F1 at 0xffbe: F5 is 0xffc2, and 0xffc2 -
    // 0xffbe + 1 = 5.
    if (sym >= 0xffbe && sym <= 0xffc9) return QStringLiteral("F%1").arg(sym - 0xffbe + 1);
    static const QHash<uint32_t, QString> names = {
        {'=', QStringLiteral("equal")},        {'-', QStringLiteral("minus")},
        {']', QStringLiteral("bracketright")}, {'[', QStringLiteral("bracketleft")},
        {'\'', QStringLiteral("apostrophe")},  {';', QStringLiteral("semicolon")},
        {'\\', QStringLiteral("backslash")},   {',', QStringLiteral("comma")},
        {'/', QStringLiteral("slash")},        {'.', QStringLiteral("period")},
        {' ', QStringLiteral("space")},        {'`', QStringLiteral("grave")},
        {0xff0d, QStringLiteral("Return")},    {0xff09, QStringLiteral("Tab")},
        {0xff08, QStringLiteral("BackSpace")}, {0xff1b, QStringLiteral("Escape")},
        {0xff50, QStringLiteral("Home")},      {0xff55, QStringLiteral("Prior")},
        {0xffff, QStringLiteral("Delete")},    {0xff57, QStringLiteral("End")},
        {0xff56, QStringLiteral("Next")},      {0xff51, QStringLiteral("Left")},
        {0xff53, QStringLiteral("Right")},     {0xff54, QStringLiteral("Down")},
        {0xff52, QStringLiteral("Up")},
    };
    // A keysym missing from the map, including the 0 of an unknown key, gives an empty string.
    return names.value(sym);
}

QString KeyCombo::display() const {
    const QKeyCombination chord = qtCombination();
    if (chord.key() != Qt::Key_unknown) return QKeySequence(chord).toString(QKeySequence::NativeText);
    // A key we cannot name ourselves: the modifiers in the desktop's words, then the recorded name.
    const QString mods =
        QKeySequence(chord.keyboardModifiers() | Qt::Key_A).toString(QKeySequence::NativeText);
    // The A only stands in to make a complete chord and is cut off again: "Ctrl+Alt+A" becomes
    // "Ctrl+Alt+", and the recorded name follows.
    return mods.left(mods.size() - 1) + key;
}

QByteArray KeyCombo::toJson() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("keyCode"), double(keyCode)},
                                     {QStringLiteral("modifiers"), double(modifiers)},
                                     {QStringLiteral("key"), key}})
        .toJson(QJsonDocument::Compact);
}

std::optional<KeyCombo> KeyCombo::fromJson(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject object = doc.object();
    // The limit is the largest uint32_t, so the narrowing cast at the end loses nothing.
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), 4294967295.0);
    // Beyond 2^53 a double no longer holds every whole number.
    const auto modifiers = wholeNumber(object.value(QStringLiteral("modifiers")), 9007199254740992.0);
    const QJsonValue key = object.value(QStringLiteral("key"));
    // A missing member reads as an undefined value, neither number nor string, so it is rejected
    // here too.
    if (!keyCode || !modifiers || !key.isString()) return std::nullopt;
    // Shift alone does not count: 0x20000 shares no bit with this mask, so Shift+A is refused.
    if (!(*modifiers & (command | option | control))) return std::nullopt;
    return KeyCombo{static_cast<uint32_t>(*keyCode), *modifiers, key.toString()};
}

} // namespace corvask
