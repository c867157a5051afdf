#pragma once

#include "app/ui/tokens.h"
#include "kit/git/diff_line.h"
#include "kit/syntax/syntax_token.h"

#include <QList>
#include <QString>
#include <optional>

namespace corvask {

struct SyntaxLanguage;

// A stretch of a line's display text, in UTF-16 code units, with the colours set on it. Foreground
// and background are separate attributes: a marked word keeps its syntax colour.
struct StyledRun {
    int start = 0;
    int length = 0;
    std::optional<Color> foreground; // absent: ink
    std::optional<Color> background; // absent: the row's own background

    friend bool operator==(const StyledRun&, const StyledRun&) = default;
};

// A line's display text and its coloured stretches, ascending and apart; stretches without any
// colour are left out.
struct StyledText {
    QString text;
    QList<StyledRun> runs;

    friend bool operator==(const StyledText&, const StyledText&) = default;
};

// The content of one diff line: its kind sign, its coloured text and the no-newline mark.
namespace LineText {

constexpr int markerWidth = 18; // the kind sign's column, which turns into the add-note button
constexpr int tabWidth = 4;     // every tab becomes exactly this many spaces; no tab stops

// Tabs as four spaces; an empty text as one space, so an empty line keeps its height.
QString displayText(QStringView text);

// The sign of the kind: a space, "+" or "−" (U+2212).
QString sign(DiffLine::Kind kind);
Color signColor(DiffLine::Kind kind);
Color color(SyntaxToken::Kind kind);
// The line as a screen reader says it: "old 3, removed: text", without the numbers a side lacks.
QString spoken(const DiffLine& line);

// The coloured display text of a line: syntax colours (the file's tokens moved past tabs, else the
// keyword scanner of the language), then either the find matches of `query` (case-insensitive, not
// overlapping) or, on a line without a match, the words that differ from `counterpart`.
StyledText buildRuns(const DiffLine& line, const std::optional<QString>& counterpart,
                     const SyntaxLanguage* language, const std::optional<LineTokens>& tokens,
                     const QString& query);

} // namespace LineText

} // namespace corvask
