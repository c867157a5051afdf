#pragma once

#include <QString>
#include <QStringList>

namespace corvask::GitOutput {

// The text without line feeds and carriage returns at either end; spaces and tabs stay.
QString trimmingLineBreaks(const QString& text);

// The output's lines, the empty ones left out.
QStringList lines(const QString& output);

// The fields of output written with -z (or another NUL-ended format), the empty ones left out: names
// come as they are, a line feed or a quote in them included.
QStringList zeroSeparated(const QString& output);

// The paths of `status --porcelain=v1 -z` records. A rename or copy names its source in a record of
// its own, which is not a path with changes of its own and is left out.
QStringList statusPaths(QStringView output);

} // namespace corvask::GitOutput
