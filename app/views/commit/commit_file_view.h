#pragma once

#include "kit/git/file_diff.h"

#include <QRectF>
#include <QString>

class QPainter;

namespace corvask {

// The header of one file of a commit's diff: the fold chevron, the status letter, the path ("old →
// new" for a rename), the line counts and, while the pointer is over it, "Blame" and "History". What
// follows it (the hunks or "Binary file") is drawn by the commit diff view, unless the file is folded.
namespace CommitFileView {

constexpr qreal headerHeight = 34;

// Where each piece of a header row lies, for drawing and for clicks.
struct Geometry {
    QRectF fold;
    QRectF letter;
    QRectF path;
    QRectF counts;
    QRectF blame;   // empty when not offered
    QRectF history; // empty when not offered
};

// `offersButtons`: the pane shows no single file's history.
Geometry geometry(const QRectF& row, const FileDiff& file, bool offersButtons);

// "<oldPath> → <newPath>" for a rename, else the new path.
QString title(const FileDiff& file);
QString foldLabel(bool collapsed);
QString blameHelp();
QString historyHelp();
QString binaryText();

void paintHeader(QPainter* painter, const QRectF& row, const FileDiff& file, int added, int removed,
                 bool collapsed, bool hovering, bool offersButtons, bool dark);
// "Binary file", with its free space.
qreal binaryHeight();
void paintBinary(QPainter* painter, const QRectF& row, bool dark);

} // namespace CommitFileView

} // namespace corvask
