#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <algorithm>
#include <optional>

namespace corvask {

// What a change of the record did when it added, edited or removed one note and nothing else: the
// note as it was and as it is, and its place among the record's notes, the others keeping their
// order. A view follows it in what it holds instead of reading tens of thousands of notes again.
struct NoteChange {
    std::optional<ReviewNote> before; // none for an added note
    std::optional<ReviewNote> after;  // none for a removed one
    qsizetype index = 0;              // in the record: after an addition, before a removal

    static NoteChange added(const ReviewNote& note, qsizetype index) { return {std::nullopt, note, index}; }
    static NoteChange edited(const ReviewNote& before, const ReviewNote& after, qsizetype index) {
        return {before, after, index};
    }
    static NoteChange removed(const ReviewNote& note, qsizetype index) { return {note, std::nullopt, index}; }
};

// Follows the change in `list`, the record's notes that `belongs` keeps, in record order; `notes` is
// the record's list after the change. A list that comes to hold every note shares the record's. False
// when the list cannot follow: a note comes into it anywhere but at the record's end, or a note that
// belonged to it is missing; it is to be made again from the record then. `place` is the note's index
// in the list, before the change for a note that left it and after it otherwise; -1 for a note that
// is in it neither side.
template <typename Belongs>
bool followNotes(QList<ReviewNote>& list, const NoteChange& change, const QList<ReviewNote>& notes,
                 Belongs belongs, qsizetype* place = nullptr) {
    const bool was = change.before && belongs(*change.before);
    const bool is = change.after && belongs(*change.after);
    if (place) *place = -1;
    if (!was && !is) return true;
    qsizetype at = -1;
    if (was) {
        // A list of every note holds it at its record place; another one is looked through by id,
        // which is held in each note itself.
        if (change.index < list.size() && list.at(change.index).id == change.before->id) {
            at = change.index;
        } else {
            const auto found = std::find_if(list.cbegin(), list.cend(), [&change](const ReviewNote& note) {
                return note.id == change.before->id;
            });
            if (found == list.cend()) return false;
            at = found - list.cbegin();
        }
    } else if (change.index != notes.size() - 1) {
        return false;
    }
    if (place) *place = was ? at : list.size();
    // Shared rather than written, which would copy a list that a view or a save still holds.
    if (list.size() - (was ? 1 : 0) + (is ? 1 : 0) == notes.size()) {
        list = notes;
    } else if (was && is) {
        list[at] = *change.after;
    } else if (was) {
        list.removeAt(at);
    } else {
        list.append(*change.after);
    }
    return true;
}

} // namespace corvask
