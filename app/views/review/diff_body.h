#pragma once

#include "app/model/diff_part.h"

#include <QSet>
#include <QString>

namespace corvask {

class FileChanges;
struct FileDiff;

// What the diff area shows under a file's header, by the first rule that holds.
struct DiffBody {
    enum class Kind : quint8 {
        none,                // folded by the user: the header alone
        viewedNotice,        // folded because it is viewed; a click shows it
        generatedNotice,     // folded because it is generated; a click shows it
        image,               // a binary image: the image diff
        conflictView,        // its conflicts, to resolve
        conflictPlaceholder, // a conflicted diff without a conflict record
        placeholder,         // the reason it cannot be shown
        largeDiff,           // more lines than the fold threshold; a click shows it
        sections,            // its parts and hunks, lines wrapped or side by side
        canvas,              // its parts and hunks on one line each, scrolled sideways
    };

    // What decides the body besides the file.
    struct Facts {
        bool collapsed = false;
        bool viewed = false;
        bool generated = false;
        bool showsReviewPart = false;
        bool wrapLines = true;
        bool split = false;
        int collapseLines = 1500;
        QSet<QString> expanded = {}; // keys of folded bodies the user asked to see
    };

    Kind kind = Kind::sections;
    QString text;    // the notice's or placeholder's text
    QString unfolds; // the key a click on the notice adds to the expanded set

    static DiffBody choose(const FileChanges& file, const Facts& facts);

    // Side by side needs a wide area; 900 pixels counts as wide enough.
    static constexpr int splitWidth = 900;
    static bool split(bool preferSplit, int areaWidth) { return preferSplit && areaWidth >= splitWidth; }

    // The width that shows every line of the file unwrapped: its widest line in display columns at
    // the code font's character width, plus the gutters, the sign column and padding.
    static constexpr int canvasExtra = 142;
    static double canvasWidth(const FileChanges& file, double characterWidth);

    // A part is labelled when it is the staged part, or when the file shows more than one part.
    static bool showsPartLabel(DiffPart part, int sectionCount) {
        return part == DiffPart::staged || sectionCount > 1;
    }
    // The placeholder of a part without hunks.
    static QString emptyPartText(const FileDiff& diff, bool ignoresWhitespace);
};

} // namespace corvask
