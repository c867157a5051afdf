#pragma once

#include "kit/review/review_note.h"

#include <QString>

namespace corvask {

// A review note being written at a diff line.
struct DraftNote {
    QString path; // repository-relative, the diff's new path
    ReviewNote::Side side = ReviewNote::Side::new_;
    qint64 line = 0;  // the line's number on that side, 0 when it has none
    QString lineText; // without its diff mark
    QString excerpt;  // the diff lines around it
    QString body;     // typed so far

    friend bool operator==(const DraftNote&, const DraftNote&) = default;
};

} // namespace corvask
