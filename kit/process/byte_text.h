#pragma once

#include <QByteArray>
#include <QString>

namespace corvask {

// Text that keeps every byte it was read from. File names and other output of git are bytes, not
// always UTF-8: decoding them with replacement would merge two names and name neither file when
// handed back. Each byte of an ill-formed sequence is kept as the unpaired surrogate U+DC80..U+DCFF
// (no UTF-8 text decodes to one), so the text encodes back to exactly the bytes it came from.
namespace ByteText {
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);
// Whether the text holds a byte that is not UTF-8.
bool holdsBytes(QStringView text);
// The text as it is shown: each kept byte as U+FFFD.
QString shown(QString text);
} // namespace ByteText

} // namespace corvask
