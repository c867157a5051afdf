#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace corvask {

// The inline part of Markdown that note bodies use: emphasis, strong emphasis, code spans, links
// and autolinks, with backslash escapes. Block syntax (lists, headings, fences, quotes) is not
// parsed and stays in the text as typed, and so does every marker that finds no partner. White
// space, line breaks included, is kept.
namespace InlineMarkdown {

struct Run {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    QString link; // the destination; empty when the run is no link

    friend bool operator==(const Run&, const Run&) = default;
};

// The runs of the text, neighbours with one style merged; none when the text cannot be read as
// Markdown (a NUL, a lone surrogate, or nesting too deep to follow).
std::optional<QList<Run>> parse(const QString& text);
// The runs' text without any markup.
QString plainText(const QList<Run>& runs);
// The runs as Qt rich text with every character of the note escaped, inside a block that keeps
// white space; the body as escaped plain text when it does not parse. Links take the colour given
// (a "#rrggbb" name), since rich text would otherwise colour them once, by the application's palette.
QString html(const QString& text, const QString& linkColor = {});

} // namespace InlineMarkdown

} // namespace corvask
