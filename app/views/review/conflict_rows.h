#pragma once

#include "app/ui/tokens.h"
#include "app/views/review/conflict_view.h"
#include "kit/git/conflicted_file.h"
#include "kit/history/conflict_sides.h"
#include "kit/history/conflict_text.h"

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

namespace corvask {

class WrappedLineHeights;

// A conflicted file's resolution view as flat rows of the review diff, so a file with thousands of
// conflict lines is laid out and painted like any other diff: only the rows in view cost anything.
struct ConflictRows {
    struct Row {
        enum class Kind : quint8 {
            header,    // the summary and the whole-file actions
            code,      // one line: common, a side's, or the common ancestor's
            fold,      // "⋯ n unchanged lines"
            sideLabel, // a dot in the side's colour and its name
            noLines,   // "(no lines)" under a side without lines
            hunkEdge,  // the space and divider above or below a hunk
            choices,   // a hunk's four choices
        };
        Kind kind = Kind::code;
        QString text = {};
        Color color = Color::ink;                 // the text's colour, or the label's dot
        std::optional<Color> tint = std::nullopt; // a side's lines: a faint fill and a bar in this colour
        int hunk = -1;                            // the hunk a row of a hunk belongs to
    };

    // A control of the header or of a choice bar.
    struct Control {
        enum class Kind : quint8 { side, askAgent, menu, markResolved, choice };
        Kind kind = Kind::side;
        QString title;
        QString help;
        bool enabled = true;
        ConflictSide side = ConflictSide::ours;       // side buttons
        ConflictChoice choice = ConflictChoice::ours; // choices
    };

    ConflictedFile file;
    std::optional<ConflictText> text;
    ConflictSides sides;
    std::vector<Row> rows;

    static constexpr int context = 3;

    ConflictRows(ConflictedFile file, std::optional<ConflictText> text, ConflictSides sides);

    QString summary() const;
    // The header's controls in order: the side buttons, Ask Agent, the menu, then Mark Resolved for a
    // text conflict.
    QList<Control> headerControls() const;
    QList<Control> choiceControls() const;

    // Where things go in a row `width` wide, relative to the row's top left.
    struct Layout {
        int height = 0;
        QRect status;          // the header's symbol and summary
        QList<QRect> controls; // in the order of the row's controls
        bool stacked = false;  // the narrow form: status over actions, or choices in two rows
    };
    // A code line's height comes from `heights` when given, so a rebuild measures only new lines.
    Layout layout(int row, int width, WrappedLineHeights* heights = nullptr) const;
};

} // namespace corvask
