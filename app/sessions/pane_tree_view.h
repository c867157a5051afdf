#pragma once

#include "kit/sessions/pane_tree.h"

#include <QUuid>
#include <QWidget>

#include <memory>

namespace corvask {

class RepositoryState;
class SessionBody;
class SessionStore;
class TerminalSession;

// A tab's panes as nested splits. A child keeps its views while its subtree stays the same, so the
// terminals of untouched panes are not rebuilt when another pane is added or closed.
class PaneTreeView : public QWidget {
    Q_OBJECT

  public:
    using SessionPointer = std::shared_ptr<TerminalSession>;

    PaneTreeView(RepositoryState& model, SessionStore& sessions, QWidget* parent = nullptr);

    // Shows the tree; the pane of `focused` is the undimmed one.
    void showTree(const PaneTree<QUuid>& tree, const QUuid& focused, const QList<SessionPointer>& idleShells);
    const std::optional<PaneTree<QUuid>>& tree() const { return m_tree; }
    // Every pane shown, left to right and top to bottom.
    QList<SessionBody*> bodies() const;

  private:
    RepositoryState& m_model;
    SessionStore& m_sessions;
    std::optional<PaneTree<QUuid>> m_tree;
    SessionBody* m_body = nullptr;   // for a single pane
    QList<PaneTreeView*> m_children; // for a split
    QWidget* m_split = nullptr;
};

} // namespace corvask
