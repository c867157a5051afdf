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

} // namespace corvask::GitOutput
