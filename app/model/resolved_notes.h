#pragma once

#include "kit/review/review_note.h"

#include <QList>
#include <QUuid>

namespace corvask {

// Notes resolved together, kept so that the step can be undone. Identified by its id.
struct ResolvedNotes {
    struct Entry {
        qsizetype index = 0; // the note's position in the record's notes before the resolve
        ReviewNote note;     // as it was

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QUuid id;
    QList<Entry> notes;

    friend bool operator==(const ResolvedNotes&, const ResolvedNotes&) = default;
};

} // namespace corvask
