#pragma once

#include "app/model/review_state.h"

namespace corvask {

// Sets the review's fields as the model would, for tests of what reads them.
struct ReviewStateWriter {
    // Replaces the record without saving it.
    static void setRecord(ReviewState& review, const ReviewRecord& record) { review.setRecord(record); }
    static void setSelectionMarks(ReviewState& review, const QHash<PartKey, QString>& marks) {
        review.setSelectionMarks(marks);
    }
    static void setSyntax(ReviewState& review, const QHash<PartKey, DiffSyntax>& syntax) {
        review.setSyntax(syntax);
    }
};

} // namespace corvask
