/*
 * Counts the preview lines of a list of notes in one pass and later answers by note id, without
 * reading a body again.
 */
#include "kit/review/note_line_counts.h"

#include "kit/review/note_preview.h"

namespace corvask {

NoteLineCounts NoteLineCounts::of(const QList<ReviewNote>& notes) {
    NoteLineCounts counts;
    counts.m_counts.reserve(notes.size());
    for (const ReviewNote& note : notes)
        counts.m_counts.insert(note.id, {note.body, int(NotePreview::lineCount(note.body))});
    return counts;
}

std::optional<int> NoteLineCounts::lines(const ReviewNote& note) const {
    const auto counted = m_counts.constFind(note.id);
    // Comparing addresses costs the same for a body of any length; an equal text stored elsewhere
    // gives none.
    if (counted == m_counts.cend() || counted->body.constData() != note.body.constData() ||
        counted->body.size() != note.body.size())
        return std::nullopt;
    return counted->lines;
}

} // namespace corvask
