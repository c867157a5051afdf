/*
 * Generates JavaScript, JSON and Markdown of a requested length by repeating a sample piece. Each
 * public function hands one shared loop a head, a tail and a function that writes piece number i,
 * and the loop joins them. Nothing is random or kept between calls, so equal sizes give equal
 * texts.
 */
#include "bench/highlight_texts.h"

#include <functional>

namespace corvask::bench {

namespace {

// Repeats numbered pieces between a head and a tail, staying within `size` UTF-16 units.
QString repeated(qsizetype size, const QString& head, const std::function<QString(int)>& piece,
                 const QString& tail) {
    QString text = head;
    for (int i = 0;; ++i) {
        const QString next = piece(i);
        // A piece that does not fit is dropped whole, so no construct is cut in the middle. Head
        // and tail are returned even when size is too small for them: jsonText(0) gives nine
        // characters.
        if (text.size() + next.size() + tail.size() > size) break;
        text += next;
    }
    return text + tail;
}

} // namespace

QString javaScriptText(qsizetype size) {
    return repeated(
        size, QString(),
        [](int i) {
            return QStringLiteral(
                       "/**\n * Keeps the state of widget %1.\n */\n"
                       "export class Widget%1 extends Base {\n"
                       "  constructor(name, options = {}) {\n"
                       "    super(name);\n"
                       "    this.count%1 = options.count ?? %1;\n"
                       "    this.label = `item ${name} #%1`;\n"
                       "  }\n"
                       "  async render(items) {\n"
                       "    // Render every item once.\n"
                       "    const result = await Promise.all(items.map((item) => item.value * 2.5));\n"
                       "    if (result.length > 0x1F && !this.hidden) return \"done\\n\";\n"
                       "    return <div className=\"widget\">{this.label}</div>;\n"
                       "  }\n"
                       "}\n\n")
                .arg(i);
        },
        QString());
}

QString jsonText(qsizetype size) {
    return repeated(
        size, QStringLiteral("[\n"),
        [](int i) {
            // The first arg fills every %1 and the second the %2: entry 3 has score 3.25 and
            // active true. Each entry ends in a comma, so the array needs the empty object in the
            // tail as its last element.
            return QStringLiteral(
                       "  {\"id\": %1, \"name\": \"entry \\\"%1\\\"\", \"score\": %1.25, \"active\": %2,"
                       " \"tags\": [\"a\", \"b\", null], \"nested\": {\"depth\": 2, \"path\": \"/x/%1\"}},\n")
                .arg(i)
                .arg(i % 2 ? QStringLiteral("true") : QStringLiteral("false"));
        },
        QStringLiteral("  {}\n]\n"));
}

QString markdownText(qsizetype size) {
    return repeated(
        size, QStringLiteral("# Notes\n\n"),
        [](int i) {
            // Each section closes its own fence and ends with a blank line, so the next heading
            // starts afresh.
            return QStringLiteral(
                       "## Section %1\n\n"
                       "Some *emphasis* and **strong** text with `code`, a [link](https://example.org/%1) "
                       "and _more_ words that run on for a while, as prose does.\n\n"
                       "- item one\n- item **two** with `x`\n\n"
                       "```js\nlet a = %1;\n```\n\n")
                .arg(i);
        },
        QString());
}

} // namespace corvask::bench
