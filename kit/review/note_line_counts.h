#pragma once

#include "kit/review/review_note.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

namespace corvask {

// The notes' preview line counts (NotePreview::lineCount), worked out where a record is read, so that
// tens of thousands of bodies are never counted on the window's thread. A count holds while the note's
// body is the very text it was counted for: the body is held here, so a body at its address is that text.
class NoteLineCounts {
  public:
    static NoteLineCounts of(const QList<ReviewNote>& notes);

    // None for a note counted with another body, or not at all.
    std::optional<int> lines(const ReviewNote& note) const;

  private:
    struct Counted {
        QString body;
        int lines = 0;
    };
    QHash<QUuid, Counted> m_counts;
};

} // namespace corvask
