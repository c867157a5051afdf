#pragma once

#include "kit/git/conflicted_file.h"
#include "kit/history/conflict_choice.h"
#include "kit/history/conflict_sides.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace corvask {

struct ConflictText;

// What a conflicted file's resolution view says and offers, as plain values: the summary, the
// whole-file buttons and the hunk choices. Side names come only from the model's conflict sides,
// never from the labels after the markers.
namespace ConflictView {

// A button that resolves the whole file with one side (its version, or its deletion).
struct SideButton {
    QString title;
    QString help;
    ConflictSide side = ConflictSide::ours;
    friend bool operator==(const SideButton&, const SideButton&) = default;
};

// Both sides have a version: only then are there markers, a conflict text and Mark Resolved.
bool isTextConflict(ConflictedFile::Kind kind);
QString summary(ConflictedFile::Kind kind, const ConflictText* text, const ConflictSides& sides);
// "Use <side>" or "Delete File" per side, ours first; one "Delete File" when both deleted it.
QList<SideButton> sideButtons(ConflictedFile::Kind kind, const ConflictSides& sides);
// Only with a conflict text that has no hunks left.
bool canMarkResolved(const ConflictText* text);
QString markResolvedHelp(bool enabled);
// The first hunk's line, none without hunks (the editor then opens at line 1).
std::optional<int> editorLine(const ConflictText* text);

// The hunk index of the piece at `offset`: the conflict pieces before it.
int hunkIndex(const ConflictText& text, int offset);

// The unchanged lines between hunks, folded to `context` lines on the sides that touch a hunk.
struct CommonLines {
    QStringList head;
    int hidden = 0; // lines left out between head and tail; 0: no fold
    QStringList tail;

    static CommonLines fold(const QStringList& lines, bool first, bool last, int context = 3);
    // "⋯ 7 unchanged lines", "⋯ 1 unchanged line".
    static QString foldText(int hidden);
};

// One of the four choices under a hunk.
struct Choice {
    QString title;
    QString help;
    ConflictChoice choice = ConflictChoice::ours;
};
QList<Choice> choices(const ConflictSides& sides);

// A line as shown: without its line breaks, an empty one as a space so it keeps its height.
QString codeText(const QString& line);

} // namespace ConflictView

} // namespace corvask
