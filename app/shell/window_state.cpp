/*
 * Stores the values behind one window's sheets and its pull alert. Each setter compares first and
 * stores before it emits, so a slot that reads back gets the new value.
 */
#include "app/shell/window_state.h"

namespace corvask {

WindowState::WindowState(QObject* parent) : QObject(parent) {}

void WindowState::setNewWorktree(bool shown) {
    if (m_newWorktree == shown) return;
    m_newWorktree = shown;
    Q_EMIT newWorktreeChanged();
}

void WindowState::setRemoving(const std::optional<Worktree>& worktree) {
    if (m_removing == worktree) return;
    m_removing = worktree;
    Q_EMIT removingChanged();
}

void WindowState::setPullFailure(const std::optional<QString>& message) {
    if (m_pullFailure == message) return;
    m_pullFailure = message;
    Q_EMIT pullFailureChanged();
}

} // namespace corvask
