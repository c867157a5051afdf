#pragma once

#include <QByteArray>
#include <QVariantMap>

namespace corvask {

// The text of an INI settings file, in QSettings' own format, to and from values. QSettings only
// reads and writes files by name, and opens them blocking and through links; here it works on a
// private temporary copy, so the caller decides how the real file is read and written.
namespace IniText {

// Every key with its value; nothing for text that is not INI.
QVariantMap decode(const QByteArray& text);
// The file QSettings would write for these values. Throws PlainError when no temporary copy can be made.
QByteArray encode(const QVariantMap& values);

} // namespace IniText

} // namespace corvask
