#pragma once

#include "kit/git/worktree.h"

#include <QObject>
#include <QString>
#include <optional>

namespace corvask {

// What one repository window keeps for itself, apart from the model its windows share: the
// worktree sheets and the pull alert its toolbar asked for. A setter tells observers only when the
// value changes.
class WindowState : public QObject {
    Q_OBJECT

  public:
    explicit WindowState(QObject* parent = nullptr);

    bool newWorktree() const { return m_newWorktree; }
    void setNewWorktree(bool shown);
    // The worktree the remove sheet is for.
    const std::optional<Worktree>& removing() const { return m_removing; }
    void setRemoving(const std::optional<Worktree>& worktree);
    // Git's message of the last failed pull, shown in the alert.
    const std::optional<QString>& pullFailure() const { return m_pullFailure; }
    void setPullFailure(const std::optional<QString>& message);

  Q_SIGNALS:
    void newWorktreeChanged();
    void removingChanged();
    void pullFailureChanged();

  private:
    bool m_newWorktree = false;
    std::optional<Worktree> m_removing;
    std::optional<QString> m_pullFailure;
};

} // namespace corvask
