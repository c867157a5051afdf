#include "app/shell/window_state.h"

#include "app/model/user_defaults.h"

#include <QSettings>

namespace corvask {

namespace {
const QString splitDiffKey = QStringLiteral("splitDiff");
}

WindowState::WindowState(QObject* parent)
    : QObject(parent),
      m_preferSplit(
          QSettings(UserDefaults::fileName(), QSettings::IniFormat).value(splitDiffKey, false).toBool()) {}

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

void WindowState::setPreferSplit(bool split) {
    if (m_preferSplit == split) return;
    m_preferSplit = split;
    QSettings(UserDefaults::fileName(), QSettings::IniFormat).setValue(splitDiffKey, split);
    Q_EMIT preferSplitChanged();
}

} // namespace corvask
