#pragma once

#include "kit/git/diff_line.h"
#include "kit/git/file_syntax.h"

#include <QStringView>
#include <optional>

namespace corvask {

// The syntax of both versions of a changed file, handed out line by line to the diff views. A side is
// absent when there is no text for that version or no grammar for the path.
struct DiffSyntax {
    std::optional<FileSyntax> old;
    std::optional<FileSyntax> new_;

    // The tokens of the file line that a diff line shows: removed lines from the old version, context and
    // added lines from the new one. Nothing when the line has no number on that side, the side is absent,
    // or the file's line there is not the diff line's text (the file changed since the diff was read).
    std::optional<LineTokens> tokens(const DiffLine& line) const;

    // The tokens of a line with their ranges moved from characters to display columns, each tab taking
    // `tabWidth` columns (no tab stops). Without tabs the tokens come back unchanged.
    static LineTokens expandingTabs(const LineTokens& tokens, QStringView text, int tabWidth);
};

} // namespace corvask
