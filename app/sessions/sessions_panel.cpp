#include "app/sessions/sessions_panel.h"

#include "app/model/repository_model.h"
#include "app/sessions/launcher.h"
#include "app/sessions/pane_tree_view.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/hairline.h"
#include "app/ui/symbols.h"
#include "app/ui/tokens.h"
#include "kit/sessions/session_kind.h"

#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvask {

namespace {

QString labelOf(const TerminalSession& session) {
    return session.name().value_or(session.title());
}

// The strip's background.
class Strip : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Tokens::color(Color::canvas, this));
    }
};

} // namespace

SessionsPanel::SessionsPanel(RepositoryModel& model, SessionStore& sessions, QWidget* parent)
    : QWidget(parent), m_model(model), m_sessions(sessions), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sessionsPanel"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* strip = new Strip(this);
    auto* scroll = new QScrollArea(strip);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* tabs = new QWidget(scroll);
    m_strip = new QHBoxLayout(tabs);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(4);
    m_strip->addStretch();
    scroll->setWidget(tabs);
    scroll->setFixedHeight(QFontMetrics(font()).height() + 14);

    auto* add = new QToolButton(strip);
    add->setObjectName(QStringLiteral("newSession"));
    add->setAutoRaise(true);
    add->setIcon(Symbols::icon(QStringLiteral("plus"), Color::inkSecondary));
    add->setToolTip(tr("New session"));
    add->setAccessibleName(tr("New session"));
    add->setPopupMode(QToolButton::InstantPopup);
    add->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(add);
    menu->addSection(tr("In this worktree"));
    for (const SessionKind kind : SessionKinds::all)
        menu->addAction(SessionKinds::title(kind), this,
                        [this, kind] { m_sessions.open(kind, worktree(), true); });
    menu->addSection(tr("Shared by all worktrees"));
    for (const SessionKind kind : {SessionKind::claude, SessionKind::codex})
        menu->addAction(tr("%1 (shared)").arg(SessionKinds::title(kind)), this,
                        [this, kind] { m_sessions.open(kind, std::nullopt, true); });
    add->setMenu(menu);

    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(scroll, 1);
    row->addWidget(add);
    m_column->addWidget(strip);
    m_column->addWidget(new Hairline(this));

    // Changes come in bursts (a close removes a pane, a tab and a selection): one redraw for each burst.
    auto later = [this] {
        if (m_rebuildQueued) return;
        m_rebuildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildQueued = false;
            rebuild();
        });
    };
    for (auto signal :
         {&SessionStore::tabsChanged, &SessionStore::sessionsChanged, &SessionStore::selectedChanged})
        connect(&sessions, signal, this, later);
    connect(&model, &RepositoryModel::selectedPathChanged, this, later);
    rebuild();
}

QString SessionsPanel::worktree() const {
    return m_model.selectedPath();
}

SessionsPanel::SessionPointer SessionsPanel::shownSession(const TerminalTab& tab) const {
    const std::optional<TerminalTab> current = m_sessions.currentTab(worktree());
    if (current && current->id == tab.id)
        if (SessionPointer active = m_sessions.activeSession(worktree())) return active;
    if (tab.lastFocused)
        if (SessionPointer last = m_sessions.session(*tab.lastFocused)) return last;
    const QList<QUuid> ids = tab.tree.ids();
    return ids.isEmpty() ? nullptr : m_sessions.session(ids.first());
}

void SessionsPanel::rebuild() {
    rebuildStrip();
    rebuildContent();
}

void SessionsPanel::rebuildStrip() {
    for (SessionTab* each : std::as_const(m_tabWidgets))
        each->deleteLater();
    m_tabWidgets.clear();
    const QString here = worktree();
    const std::vector<TerminalTab> tabs = m_sessions.worktreeTabs(here);
    const std::optional<TerminalTab> current = m_sessions.currentTab(here);
    QList<QString> labels;
    for (const TerminalTab& tab : tabs) {
        const SessionPointer session = shownSession(tab);
        if (!session) continue;
        const QString label = labelOf(*session);
        const int earlier = int(labels.count(label));
        labels.append(label);
        SessionTab::Actions actions;
        actions.select = [this, tab, here] { m_sessions.selectTab(tab, here); };
        actions.close = [this, tab] {
            for (const QUuid& id : tab.tree.ids())
                if (SessionPointer each = m_sessions.session(id)) m_sessions.close(each);
        };
        actions.rename = [this, session] { rename(session); };
        actions.closeOthers = [this, tab] { askToCloseOthers(tab); };
        actions.move = [this, tab, here](int offset) { m_sessions.shiftTab(tab.id, offset, here); };
        actions.restart = [session] { session->restart(); };
        actions.drop = [this, tab, here](const QUuid& dragged) { m_sessions.moveTab(dragged, tab.id, here); };
        auto* widget = new SessionTab(session, tab.id, earlier ? std::optional(earlier + 1) : std::nullopt,
                                      int(tab.tree.ids().size()), current && current->id == tab.id, actions);
        m_strip->insertWidget(m_strip->count() - 1, widget);
        m_tabWidgets.append(widget);
    }
}

void SessionsPanel::rebuildContent() {
    const QString here = worktree();
    const std::optional<TerminalTab> tab = m_sessions.currentTab(here);
    const SessionPointer active = m_sessions.activeSession(here);
    auto replace = [this](QWidget* content, std::optional<QUuid> identity) {
        if (m_content) {
            m_column->removeWidget(m_content);
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = content;
        m_contentIdentity = identity;
        m_column->addWidget(content, 1);
    };

    if (tab && active && tab->zoomed) {
        if (const SessionPointer zoomed = m_sessions.session(*tab->zoomed)) {
            if (m_contentIdentity != zoomed->id() || !qobject_cast<SessionBody*>(m_content))
                replace(new SessionBody(m_model, m_sessions, zoomed, true, false, {}), zoomed->id());
            else
                static_cast<SessionBody*>(m_content)->setFocused(true, false);
            return;
        }
    }
    if (tab && active) {
        QList<SessionPointer> idleShells;
        for (const QUuid& id : tab->tree.ids())
            if (const SessionPointer each = m_sessions.session(id))
                if (each->kind() == SessionKind::shell && !each->runState().isRunning())
                    idleShells.append(each);
        auto* panes = qobject_cast<PaneTreeView*>(m_content);
        if (!panes || m_contentIdentity != tab->id) {
            panes = new PaneTreeView(m_model, m_sessions);
            replace(panes, tab->id);
        }
        panes->showTree(tab->tree, active->id(), idleShells);
        return;
    }
    if (!qobject_cast<Launcher*>(m_content)) replace(new Launcher(m_model, m_sessions), std::nullopt);
}

void SessionsPanel::rename(const SessionPointer& session) {
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Rename Tab"));
    dialog.setLabelText(tr("Leave it empty to show the title the program sets."));
    dialog.setTextValue(session->name().value_or(QString()));
    dialog.setOkButtonText(tr("Rename"));
    dialog.setCancelButtonText(tr("Cancel"));
    if (auto* field = dialog.findChild<QLineEdit*>()) field->setPlaceholderText(tr("Name"));
    if (dialog.exec() == QDialog::Accepted) m_sessions.rename(*session, dialog.textValue());
}

void SessionsPanel::askToCloseOthers(const TerminalTab& keep) {
    QMessageBox box(this);
    box.setWindowTitle(tr("Close the other tabs?"));
    box.setText(tr("Close the other tabs?"));
    box.setInformativeText(tr("Agents and shells running in them stop. Agents can resume their conversations "
                              "from a new session later."));
    QPushButton* close = box.addButton(tr("Close Other Tabs"), QMessageBox::DestructiveRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == close) closeOtherTabs(keep);
}

void SessionsPanel::closeOtherTabs(const TerminalTab& keep) {
    // The list is taken once, before anything closes.
    const std::vector<TerminalTab> others = m_sessions.worktreeTabs(worktree());
    for (const TerminalTab& tab : others) {
        if (tab.id == keep.id) continue;
        for (const QUuid& id : tab.tree.ids())
            if (const SessionPointer session = m_sessions.session(id)) m_sessions.close(session);
    }
    m_sessions.selectTab(keep, worktree());
}

void SessionsPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::well, this));
}

} // namespace corvask
