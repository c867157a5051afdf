#include "kit/review/note_groups.h"

namespace corvask {

NoteGroups NoteGroups::make(const QList<ReviewNote>& notes,
                            const std::optional<QSet<QString>>& currentPaths) {
    NoteGroups groups;
    for (const ReviewNote& note : notes) {
        if (!note.isUnresolved()) continue;
        if (!currentPaths || currentPaths->contains(note.path))
            groups.open.append(note);
        else
            groups.outdated.append(note);
    }
    return groups;
}

} // namespace corvask
