/*
 * Holds the last load's snapshot and its progress flags, with two ways to write them. The set
 * methods signal at once; the quiet ones only report a change, so that a load can put several
 * fields in place before any observer runs.
 */
#include "app/model/changes_state.h"

#include "app/model/assign_changed.h"

#include <algorithm>

namespace corvask {

ChangesState::ChangesState(QObject* parent) : QObject(parent) {}

// Counts files, not diffs, walking the list on each call.
qsizetype ChangesState::conflictCount() const {
    return std::count_if(m_changes.cbegin(), m_changes.cend(),
                         [](const FileChanges& file) { return file.isConflicted(); });
}

bool ChangesState::hasStagedChanges() const {
    return std::any_of(m_changes.cbegin(), m_changes.cend(),
                       [](const FileChanges& file) { return file.staged.has_value(); });
}

void ChangesState::setChanges(const QList<FileChanges>& changes) {
    assignChanged(this, m_changes, changes, &ChangesState::changesChanged);
}

void ChangesState::setGeneratedFiles(const QSet<QString>& paths) {
    assignChanged(this, m_generatedFiles, paths, &ChangesState::generatedFilesChanged);
}

void ChangesState::setChangesAreCurrent(bool current) {
    assignChanged(this, m_changesAreCurrent, current, &ChangesState::changesAreCurrentChanged);
}

void ChangesState::setIsLoading(bool loading) {
    assignChanged(this, m_isLoading, loading, &ChangesState::isLoadingChanged);
}

void ChangesState::setHasLoaded(bool loaded) {
    assignChanged(this, m_hasLoaded, loaded, &ChangesState::hasLoadedChanged);
}

// On true the caller owes observers changesChanged(); without it they keep showing the old list.
bool ChangesState::assignChangesQuietly(QList<FileChanges> changes) {
    return assignQuietly(m_changes, std::move(changes));
}

bool ChangesState::assignGeneratedFilesQuietly(QSet<QString> paths) {
    return assignQuietly(m_generatedFiles, std::move(paths));
}

bool ChangesState::assignChangesAreCurrentQuietly(bool current) {
    // The move is needed even for a bool: assignQuietly deduces one type from both arguments, and
    // a plain variable would not match.
    return assignQuietly(m_changesAreCurrent, std::move(current));
}

} // namespace corvask
