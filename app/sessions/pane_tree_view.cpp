/*
 * Shows a tree of panes by recursion: a view holds either one session body or a splitter whose
 * children are views of the same class. showTree compares the new tree with the one shown last,
 * reuses what still matches and builds the rest. The tree is recorded last, since the comparisons
 * need the previous one.
 */
#include "app/sessions/pane_tree_view.h"

#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/hairline_splitter.h"

#include <QVBoxLayout>

namespace corvask {

PaneTreeView::PaneTreeView(RepositoryState& model, SessionStore& sessions, QWidget* parent)
    : QWidget(parent), m_model(model), m_sessions(sessions) {
    setObjectName(QStringLiteral("paneTree"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void PaneTreeView::showTree(const PaneTree<QUuid>& tree, const QUuid& focused,
                            const QList<SessionPointer>& idleShells) {
    const bool same = m_tree && *m_tree == tree;
    if (!tree.isSplit()) {
        const SessionPointer session = m_sessions.session(tree.id());
        // The missing-body case matters when the session was not in the store last time: an
        // unchanged tree then looks it up again.
        if (!same || !m_body) {
            // The splitter owns the child views, so deleting it deletes them and the list just
            // needs clearing.
            delete std::exchange(m_split, nullptr);
            m_children.clear();
            delete std::exchange(m_body, nullptr);
            if (session) {
                m_body = new SessionBody(m_model, m_sessions, session, tree.id() == focused,
                                         tree.id() != focused, idleShells, this);
                layout()->addWidget(m_body);
            }
        } else {
            m_body->setFocused(tree.id() == focused, tree.id() != focused);
            m_body->setIdleShells(idleShells);
        }
        m_tree = tree;
        return;
    }

    // Children whose subtree is unchanged keep their views.
    const bool sameShape = m_split && m_tree && m_tree->isSplit() && m_tree->axis() == tree.axis();
    QList<PaneTreeView*> kept;
    if (sameShape) {
        for (PaneTreeView* child : std::as_const(m_children))
            kept.append(child);
    }
    delete std::exchange(m_body, nullptr);
    if (!sameShape) {
        delete std::exchange(m_split, nullptr);
        m_split =
            new HairlineSplitter(tree.axis() == PaneAxis::horizontal ? Qt::Horizontal : Qt::Vertical, this);
        layout()->addWidget(m_split);
    }
    auto* split = static_cast<HairlineSplitter*>(m_split);
    QList<PaneTreeView*> children;
    for (const PaneTree<QUuid>& subtree : tree.children()) {
        // Going from panes A, B, C to A, C, both A and C find their old views, and B stays in kept
        // to be deleted below.
        const auto reuse = std::find_if(kept.begin(), kept.end(), [&](PaneTreeView* child) {
            return child->tree() && *child->tree() == subtree;
        });
        PaneTreeView* child = reuse != kept.end() ? *reuse : new PaneTreeView(m_model, m_sessions);
        // Taken out so that one view cannot be handed to two subtrees.
        if (reuse != kept.end()) kept.erase(reuse);
        // Reused views are updated too, because the focus or the idle shells may have changed.
        child->showTree(subtree, focused, idleShells);
        children.append(child);
    }
    for (PaneTreeView* gone : kept)
        delete gone;
    // Inserting a widget the splitter already holds moves it, which puts kept and new views in
    // tree order.
    for (int index = 0; index < children.size(); ++index)
        split->insertWidget(index, children[index]);
    m_children = children;
    m_tree = tree;
}

QList<SessionBody*> PaneTreeView::bodies() const {
    if (m_body) return {m_body};
    QList<SessionBody*> all;
    for (const PaneTreeView* child : m_children)
        all += child->bodies();
    return all;
}

} // namespace corvask
