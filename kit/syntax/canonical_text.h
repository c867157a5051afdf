#pragma once

#include <QString>
#include <QStringView>

namespace corvask {

// Text compared under Unicode canonical equivalence: "é" written as one code point equals "e" followed by
// a combining acute accent.
namespace CanonicalText {

// Whether the text is certainly in composed form already. Code points below U+0300 never decompose and
// never compose with their neighbours, so such text needs no Unicode tables.
bool isPlainlyComposed(QStringView text);

// The composed form (NFC); the text itself when ICU is unavailable.
QString composed(QStringView text);

// Whether two texts are canonically equivalent. Equal code units answer without normalizing.
bool equal(QStringView a, QStringView b);

} // namespace CanonicalText

} // namespace corvask
