#pragma once

#include "app/ui/tokens.h"
#include "kit/git/file_diff.h"

class QPainter;
class QRectF;

namespace corvask {

// The one-letter badge of a changed file's status ("M", "A", "D", "R", "C") in its colour.
namespace StatusLetter {

// The frame the letter is centred in.
constexpr qreal width = 14;

QString letter(FileDiff::Status status);
// The status as a word, for screen readers: "Modified", "Added", ...
QString word(FileDiff::Status status);
Color color(FileDiff::Status status);
// Draws the letter centred in `rect`, bold monospaced at 11 pixels.
void paint(QPainter* painter, const QRectF& rect, FileDiff::Status status, bool dark);

} // namespace StatusLetter

// "+<added>" and " −<removed>" (a space, U+2212, the number), from kit's line counts.
namespace LineCounts {
QString added(int count);
QString removed(int count);
QString text(int added, int removed);
} // namespace LineCounts

} // namespace corvask
