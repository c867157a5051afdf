#pragma once

#include <QString>
#include <QtGlobal>

namespace corvask::bench {

// Ordinary source texts of about `size` UTF-16 units, for highlighting benchmarks.

// A realistic mix: classes, functions, strings with escapes, template literals, comments, JSX.
QString javaScriptText(qsizetype size);
QString jsonText(qsizetype size);
// Headings, paragraphs with emphasis, code spans and links, lists and fenced code.
QString markdownText(qsizetype size);

} // namespace corvask::bench
