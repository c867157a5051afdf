#pragma once

#include "kit/review/review_note.h"

#include <QRectF>
#include <QTextLayout>

class QMenu;
class QPainter;
class QWidget;

namespace corvask {

class RepositoryState;

// A note as one compact row of a painted list: its status pill and place (name:line) over two lines
// of its body; the focused note is highlighted. A click shows the note's file in the diff.
namespace NoteRow {

inline constexpr qreal paddingX = 6;
inline constexpr qreal paddingY = 4;

// The whole row's height, padding included.
qreal height();
// "readme.md:12".
QString location(const ReviewNote& note);
// The body's preview (NotePreview) as it reads without its Markdown markers, with the styles the
// markers give: bold, italic, code and links, as the note cards render them.
struct StyledBody {
    QString text;
    QList<QTextLayout::FormatRange> formats;
};
StyledBody styledBody(const QString& body, const QWidget* widget);
// The body's preview as it reads, for a screen reader.
QString bodyText(const QString& body);
void paint(QPainter* painter, const QRectF& rect, const ReviewNote& note, bool focused, bool hovering,
           const QWidget* widget);
// Focuses the note's file, clears the focused hunk and scrolls the diff to the file; the focused note
// stays as it is.
void click(RepositoryState& model, const ReviewNote& note);
// "Resolve" and "Delete".
QMenu* menu(RepositoryState* model, const ReviewNote& note, QWidget* parent);

} // namespace NoteRow

} // namespace corvask
