#pragma once

#include <QFont>

namespace corvask {

// The text styles views name, in pixels of the desktop's interface font.
enum class TextStyle {
    body,     // 13
    callout,  // 12
    caption,  // 11
    caption2, // 10
    headline, // 13, semibold
    title3,   // 15
    // 11, semibold: the title over a section or a column of rows, drawn in inkTertiary.
    sectionTitle,
};

namespace Font {

// The family of the desktop's fixed-width font, or fontconfig's "monospace" when the desktop names a
// proportional one; judged once per process.
QString fixedFamily();
// The desktop's fixed-width font at 12 pixels: code lines of diffs, conflicts, blame, the hunk editor.
QFont code();
// The same at 11 pixels: line numbers, hashes, small code text.
QFont codeSmall();
// The code font at a size of its own, for the fields that take code (a tag or branch name).
QFont monospaced(int pixels);
// The width of "M" in the code font, rounded up to a whole pixel; measured once per process.
double codeCharacterWidth();

QFont style(TextStyle style);
// The interface font at a size of its own, for the few views drawn off the named styles.
QFont sized(int pixels, QFont::Weight weight = QFont::Normal);

// Loads the fonts of the named styles and the code font, which the first text measured in each
// otherwise waits for: called where the GUI thread waits anyway, as for git to find a repository
// before a window is built.
void warmUp();

} // namespace Font

} // namespace corvask
