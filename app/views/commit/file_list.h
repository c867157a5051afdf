#pragma once

#include "kit/git/file_diff.h"

#include <QList>
#include <QString>

class QPainter;
class QRectF;

namespace corvask {

// The list of a commit's changed files under its message: a summary line with the totals, then one
// row per file, in the diff's order. Clicking a row scrolls the pane to that file's diff. Painted by
// the commit diff view; these are its texts, metrics and drawing.
namespace FileList {

// Free space around the list.
constexpr qreal horizontalPadding = 12;
constexpr qreal verticalPadding = 10;
// Between the summary and each row.
constexpr qreal spacing = 2;
// "1 file changed", "<n> files changed".
QString summary(qsizetype count);

// The summary row's height with the free space above it and below it.
qreal summaryHeight();
// One row's height without the spacing above it.
qreal rowHeight();

// Draws the summary (the totals of all files) into its row, the padding above it included.
void paintSummary(QPainter* painter, const QRectF& rect, qsizetype count, int added, int removed, bool dark);

} // namespace FileList

// One file of the list: its status letter, its path (folder muted, name strong, cut at its head when
// too long) and its line counts, on a rounded hover fill.
namespace FileListRow {

// The folder part with its final "/", and the last path component.
std::pair<QString, QString> pathRuns(const QString& path);
void paint(QPainter* painter, const QRectF& rect, const FileDiff& file, int added, int removed, bool hovering,
           bool dark);

} // namespace FileListRow

} // namespace corvask
