#pragma once

#include <QWidget>

namespace corvask {

class RepositoryState;
class SessionStore;

// Fills the sessions panel while the selected worktree has no tab: what sessions are, and one button
// per kind that opens a started session in a new tab of that worktree.
class Launcher : public QWidget {
    Q_OBJECT

  public:
    Launcher(RepositoryState& model, SessionStore& sessions, QWidget* parent = nullptr);

    static constexpr int buttonWidth = 200;
};

} // namespace corvask
