#include "app/model/worktree_state.h"

#include "app/model/assign_changed.h"

#include <algorithm>

namespace corvask {

namespace {

// Stores the value when it differs from the stored one, telling no one.
template <typename T> bool assignQuietly(T& field, T&& value) {
    if (field == value) return false;
    field = std::move(value);
    return true;
}

} // namespace

WorktreeState::WorktreeState(const QString& rootPath, WorktreeOperations& operations, QObject* parent)
    : QObject(parent), m_rootPath(rootPath), m_operations(operations) {}

qsizetype WorktreeState::conflictCount() const {
    return std::count_if(m_changes.cbegin(), m_changes.cend(),
                         [](const FileChanges& file) { return file.isConflicted(); });
}

bool WorktreeState::hasStagedChanges() const {
    return std::any_of(m_changes.cbegin(), m_changes.cend(),
                       [](const FileChanges& file) { return file.staged.has_value(); });
}

void WorktreeState::setWorktrees(const QList<Worktree>& worktrees) {
    assignChanged(this, m_worktrees, worktrees, &WorktreeState::worktreesChanged);
}

void WorktreeState::setSelectedPath(const QString& path) {
    assignChanged(this, m_selectedPath, path, &WorktreeState::selectedPathChanged);
}

void WorktreeState::setPendingWorktree(const std::optional<QString>& path) {
    assignChanged(this, m_pendingWorktree, path, &WorktreeState::pendingWorktreeChanged);
}

void WorktreeState::setChanges(const QList<FileChanges>& changes) {
    assignChanged(this, m_changes, changes, &WorktreeState::changesChanged);
}

void WorktreeState::setGeneratedFiles(const QSet<QString>& paths) {
    assignChanged(this, m_generatedFiles, paths, &WorktreeState::generatedFilesChanged);
}

void WorktreeState::setChangesAreCurrent(bool current) {
    assignChanged(this, m_changesAreCurrent, current, &WorktreeState::changesAreCurrentChanged);
}

void WorktreeState::setIsLoading(bool loading) {
    assignChanged(this, m_isLoading, loading, &WorktreeState::isLoadingChanged);
}

void WorktreeState::setHasLoaded(bool loaded) {
    assignChanged(this, m_hasLoaded, loaded, &WorktreeState::hasLoadedChanged);
}

bool WorktreeState::assignWorktreesQuietly(QList<Worktree> worktrees) {
    return assignQuietly(m_worktrees, std::move(worktrees));
}

bool WorktreeState::assignChangesQuietly(QList<FileChanges> changes) {
    return assignQuietly(m_changes, std::move(changes));
}

bool WorktreeState::assignGeneratedFilesQuietly(QSet<QString> paths) {
    return assignQuietly(m_generatedFiles, std::move(paths));
}

bool WorktreeState::assignChangesAreCurrentQuietly(bool current) {
    return assignQuietly(m_changesAreCurrent, std::move(current));
}

} // namespace corvask
