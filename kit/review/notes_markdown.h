#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <QString>

namespace corvask {

// Notes as a Markdown list, for the clipboard.
namespace NotesMarkdown {
// The bullets joined by line feeds; empty for no notes.
QString markdown(const QList<ReviewNote>& notes);
// One list item; later lines of the body and the excerpt are indented to stay inside it.
QString bullet(const ReviewNote& note);
} // namespace NotesMarkdown

} // namespace corvask
