/*
 * Builds the column's fixed parts once, then redraws the changing ones when the store or the
 * selected worktree changes. Those signals go through rebuildLater to rebuild, which makes the
 * tabs anew but keeps the widget below them while it still shows the same tab or zoomed session.
 * Tab and menu actions change nothing in the panel themselves: they go to the store or a session,
 * and the signals that follow bring the next redraw. Beside this, the event filter, the scroll
 * bar's signals and the two scroll buttons move the strip and bring the current tab back into view
 * after a layout change.
 */
#include "app/sessions/sessions_panel.h"

#include "app/model/worktree_state.h"
#include "app/sessions/launcher.h"
#include "app/sessions/pane_tree_view.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/alerts.h"
#include "app/ui/dialog_window.h"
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
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace corvask {

namespace {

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

SessionsPanel::SessionsPanel(RepositoryState& model, SessionStore& sessions, QWidget* parent)
    : QWidget(parent), m_model(model), m_sessions(sessions), m_column(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("sessionsPanel"));
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* strip = new Strip(this);
    m_scroll = new QScrollArea(strip);
    m_scroll->setObjectName(QStringLiteral("tabStrip"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The viewport is watched for wheel turns and resizes, the widget inside it (below) for layout
    // requests; eventFilter tells them apart by the watched object.
    m_scroll->viewport()->installEventFilter(this);
    auto* tabs = new QWidget(m_scroll);
    m_strip = new QHBoxLayout(tabs);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->setSpacing(4);
    // This stretch stays the last item and packs the tabs to the left. rebuildStrip counts on it
    // when it inserts before the end.
    m_strip->addStretch();
    m_scroll->setWidget(tabs);
    // With a font 16 high the strip is 30 high. The height is fixed because the scroll area would
    // otherwise take spare height from the content.
    m_scroll->setFixedHeight(QFontMetrics(font()).height() + 14);
    tabs->installEventFilter(this);
    // Both signals are needed: the value says whether an end is reached, the range whether the
    // tabs overflow at all.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &SessionsPanel::updateScrollButtons);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &SessionsPanel::updateScrollButtons);
    // The direction, -1 or 1, is passed to scrollStrip as a factor. Auto-repeat keeps the strip
    // moving while a button is held, and the buttons stay hidden until updateScrollButtons finds
    // an overflow.
    auto scrollButton = [this, strip](const QString& name, const QString& symbol, const QString& help,
                                      int direction) {
        auto* button = new QToolButton(strip);
        button->setObjectName(name);
        button->setAutoRaise(true);
        button->setAutoRepeat(true);
        // Mouse aids: the keyboard reaches tabs by their own chords.
        button->setFocusPolicy(Qt::NoFocus);
        button->setIcon(Symbols::icon(symbol, Color::inkSecondary, button));
        button->setToolTip(help);
        button->setAccessibleName(help);
        button->hide();
        connect(button, &QToolButton::clicked, this, [this, direction] { scrollStrip(direction); });
        return button;
    };
    m_scrollLeft = scrollButton(QStringLiteral("scrollTabsLeft"), QStringLiteral("chevron.left"),
                                tr("Scroll the tabs left"), -1);
    m_scrollRight = scrollButton(QStringLiteral("scrollTabsRight"), QStringLiteral("chevron.right"),
                                 tr("Scroll the tabs right"), 1);

    auto* add = new QToolButton(strip);
    add->setObjectName(QStringLiteral("newSession"));
    add->setAutoRaise(true);
    add->setIcon(Symbols::icon(QStringLiteral("plus"), Color::inkSecondary, add));
    add->setToolTip(tr("New session"));
    add->setAccessibleName(tr("New session"));
    add->setPopupMode(QToolButton::InstantPopup);
    add->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(add);
    menu->addSection(tr("In this worktree"));
    // The worktree is read when the entry is chosen, not when the menu is built, so this one menu
    // serves whichever worktree is selected.
    for (const SessionKind kind : SessionKinds::all)
        menu->addAction(SessionKinds::title(kind), this,
                        [this, kind] { m_sessions.open(kind, worktree(), true); });
    menu->addSection(tr("Shared by all worktrees"));
    // Passing no worktree is what makes a session shared. Shells are not offered here.
    for (const SessionKind kind : {SessionKind::claude, SessionKind::codex})
        menu->addAction(tr("%1 (shared)").arg(SessionKinds::title(kind)), this,
                        [this, kind] { m_sessions.open(kind, std::nullopt, true); });
    add->setMenu(menu);

    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(m_scrollLeft);
    row->addWidget(m_scroll, 1);
    row->addWidget(m_scrollRight);
    row->addWidget(add);
    m_column->addWidget(strip);
    m_column->addWidget(new Hairline(this));

    // The store's three signals and the worktree's selection all end in the same queued rebuild,
    // so their order does not matter.
    for (auto signal :
         {&SessionStore::tabsChanged, &SessionStore::sessionsChanged, &SessionStore::selectedChanged})
        connect(&sessions, signal, this, &SessionsPanel::rebuildLater);
    connect(&WorktreeState::of(model), &WorktreeState::selectedPathChanged, this,
            &SessionsPanel::rebuildLater);
    // The first build is direct, so the panel has its tabs and content as soon as it is
    // constructed.
    rebuild();
}

// The larger of the two widths wins: content that needs 500 gives 500, content that needs 200
// gives 360.
QSize SessionsPanel::minimumSizeHint() const {
    const QSize content = QWidget::minimumSizeHint();
    return {std::max(leastWidth, content.width()), content.height()};
}

// Changes come in bursts (a close removes a pane, a tab and a selection): one redraw for each burst.
void SessionsPanel::rebuildLater() {
    // Further calls before the timer fires are dropped, since the queued rebuild reads the state
    // as it is by then. The flag is cleared before rebuild runs, so a change signalled during it
    // queues another one.
    if (m_rebuildQueued) return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuildQueued = false;
        rebuild();
    });
}

// A tab's number depends on the labels of all tabs, so one changed title renumbers the whole
// strip. Labels are gathered in the order of m_tabWidgets and the results read back by the same
// index, which needs one entry for each label, an empty one for a tab without a number.
void SessionsPanel::renumber() {
    QStringList labels;
    for (const SessionTab* tab : std::as_const(m_tabWidgets))
        labels.append(SessionStore::labelOf(*tab->session()));
    const QList<std::optional<int>> numbered = SessionStore::labelNumbers(labels);
    for (qsizetype i = 0; i < m_tabWidgets.size(); ++i)
        m_tabWidgets[i]->setNumber(numbered[i]);
}

// The buttons are updated here as well, because a tab already in sight moves nothing and the
// scroll bar then sends no signal.
void SessionsPanel::revealCurrentTab() {
    for (SessionTab* tab : std::as_const(m_tabWidgets))
        if (tab->isActive()) m_scroll->ensureWidgetVisible(tab, 0, 0);
    updateScrollButtons();
}

void SessionsPanel::updateScrollButtons() {
    const QScrollBar* bar = m_scroll->horizontalScrollBar();
    const bool overflows = bar->maximum() > 0;
    // True only when the buttons' state differs from what is needed: hidden with an overflow, or
    // shown without one. So the deferred layout below runs on a change only, and its own call back
    // into this method does not queue it again while the overflow stays as it is. isHidden is
    // asked rather than isVisible, which is also false while the window itself is not shown.
    if (m_scrollLeft->isHidden() == overflows) {
        m_scrollLeft->setVisible(overflows);
        m_scrollRight->setVisible(overflows);
        // The range changes while the strip is laid out, and a layout takes a child shown then only
        // on its next pass: the buttons would stay 0 wide and nothing would say more tabs are there.
        QWidget* strip = m_scrollLeft->parentWidget();
        QTimer::singleShot(0, this, [this, strip] {
            // activate does nothing on a layout that counts as up to date, so it is invalidated
            // first.
            strip->layout()->invalidate();
            strip->layout()->activate();
            // The strip's range follows its narrower viewport only when asked to lay out again.
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(m_scroll, &request);
            revealCurrentTab();
        });
    }
    // At an end the button is disabled but keeps its place: hiding it would change the strip's
    // width during scrolling.
    m_scrollLeft->setEnabled(bar->value() > bar->minimum());
    m_scrollRight->setEnabled(bar->value() < bar->maximum());
}

void SessionsPanel::scrollStrip(int direction) {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // Half the visible width at a time, but at least 40: a viewport of 300 moves by 150, one of 60
    // by 40. The scroll bar keeps the value within its range.
    bar->setValue(bar->value() + direction * qMax(40, m_scroll->viewport()->width() / 2));
}

bool SessionsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The strip has one direction: a vertical wheel moves it sideways.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A sideways movement takes precedence; the vertical one counts only when there is none.
        const int steps = delta.x() != 0 ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // One notch of 120 moves the strip by 40, to the left when the wheel turns up. Multiplying
        // first matters in whole numbers: a delta of 30 gives 10, while 40 / 120 on its own would
        // be 0.
        bar->setValue(bar->value() - steps * 40 / 120);
        // The event ends here, so the scroll area does not handle the same turn again.
        return true;
    }
    // Once the tabs are laid out anew, and whenever the strip changes width (the column was resized,
    // or the scroll buttons came and took room), the current tab is brought back whole into sight.
    const bool tabsMoved = watched == m_scroll->widget() && event->type() == QEvent::LayoutRequest;
    const bool stripResized = watched == m_scroll->viewport() && event->type() == QEvent::Resize;
    // A filter sees the event before its receiver does, so the new geometry is not there yet: the
    // timer waits until it has been handled.
    if (tabsMoved || stripResized) QTimer::singleShot(0, this, &SessionsPanel::revealCurrentTab);
    return QWidget::eventFilter(watched, event);
}

// Asked anew on each call, so a queued rebuild sees the worktree selected when it runs.
QString SessionsPanel::worktree() const {
    return WorktreeState::of(m_model).selectedPath();
}

void SessionsPanel::rebuild() {
    rebuildStrip();
    rebuildContent();
}

// Replaces every tab widget with a new one in the store's order. The old ones live on until the
// event loop deletes them, but leave m_tabWidgets at once, so renumber and revealCurrentTab no
// longer reach them.
void SessionsPanel::rebuildStrip() {
    for (SessionTab* each : std::as_const(m_tabWidgets))
        each->deleteLater();
    m_tabWidgets.clear();
    // Deleting this object cuts all connections made with it as their context. Without that, each
    // rebuild would add another set for sessions that live on, and one title change would renumber
    // many times.
    delete m_sessionWatch;
    m_sessionWatch = new QObject(this);
    const QString here = worktree();
    const std::vector<TerminalTab> tabs = m_sessions.worktreeTabs(here);
    const std::optional<TerminalTab> current = m_sessions.currentTab(here);
    for (const TerminalTab& tab : tabs) {
        // A shell that starts or stops changes the list behind "Start All Shells".
        for (const QUuid& id : tab.tree.ids())
            if (const SessionPointer each = m_sessions.session(id))
                connect(each.get(), &TerminalSession::runStateChanged, m_sessionWatch,
                        [this] { rebuildLater(); });
        // A tab without a session to show gets no widget, though its panes are already watched
        // above.
        const SessionPointer session = m_sessions.shownSession(tab, here);
        if (!session) continue;
        // A new title or name can change the labels without a rebuild, so only the numbers are
        // worked out again.
        for (auto changed : {&TerminalSession::titleChanged, &TerminalSession::nameChanged})
            connect(session.get(), changed, m_sessionWatch, [this] { renumber(); });
        SessionTab::Actions actions;
        // The callbacks run long after this loop, so they hold copies of the tab, the path and the
        // session.
        actions.select = [this, tab, here] { m_sessions.selectTab(tab, here); };
        // Closes the session of each pane. The ids come from the captured copy, so the store may
        // change its own tree meanwhile.
        actions.close = [this, tab] {
            for (const QUuid& id : tab.tree.ids())
                if (SessionPointer each = m_sessions.session(id)) m_sessions.close(each);
        };
        actions.rename = [this, session] { rename(session); };
        actions.closeOthers = [this, tab] { askToCloseOthers(tab); };
        actions.move = [this, tab, here](int offset) { m_sessions.shiftTab(tab.id, offset, here); };
        actions.restart = [session] { session->restart(); };
        actions.drop = [this, tab, here](const QUuid& dragged) { m_sessions.moveTab(dragged, tab.id, here); };
        // The number is left empty here: it can be told only once all labels are known, in
        // renumber after the loop.
        auto* widget = new SessionTab(session, tab.id, std::nullopt, int(tab.tree.ids().size()),
                                      current && current->id == tab.id, actions);
        // Before the stretch: with two tabs and the stretch the count is 3, so the new tab goes in
        // at 2.
        m_strip->insertWidget(m_strip->count() - 1, widget);
        m_tabWidgets.append(widget);
    }
    renumber();
}

// Chooses between one zoomed session, the tab's panes and the launcher, in that order. A widget
// that already shows the right thing is updated in place; replacing it on each signal would
// rebuild its views every time.
void SessionsPanel::rebuildContent() {
    const QString here = worktree();
    const std::optional<TerminalTab> tab = m_sessions.currentTab(here);
    const SessionPointer active = m_sessions.activeSession(here);
    // The old content is hidden at once because it is deleted only later and would otherwise stay
    // on screen beside the new one.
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

    // If the zoomed id no longer has a session, this falls through to the tab's panes.
    if (tab && active && tab->zoomed) {
        if (const SessionPointer zoomed = m_sessions.session(*tab->zoomed)) {
            // The identity may belong to a tab or a session, so the widget's type is checked too;
            // the cast below relies on it.
            if (m_contentIdentity != zoomed->id() || !qobject_cast<SessionBody*>(m_content))
                replace(new SessionBody(m_model, m_sessions, zoomed, true, false, {}), zoomed->id());
            else
                static_cast<SessionBody*>(m_content)->setFocused(true, false);
            return;
        }
    }
    if (tab && active) {
        // The shells of this tab that are not running, for the button that starts them together.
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
        // Called for a kept view too: this is how a changed split, active pane or idle list
        // reaches it.
        panes->showTree(tab->tree, active->id(), idleShells);
        return;
    }
    if (!qobject_cast<Launcher*>(m_content)) replace(new Launcher(m_model, m_sessions), std::nullopt);
}

// Both questions are opened, never exec()'d: the tab that asked may be gone by the answer.
void SessionsPanel::rename(const SessionPointer& session) {
    auto* dialog = new QInputDialog(this);
    dialog->setObjectName(QStringLiteral("renameTab"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    DialogWindow::prepare(*dialog, tr("Rename Tab"));
    dialog->setLabelText(tr("Leave it empty to show the title the program sets."));
    dialog->setTextValue(session->name().value_or(QString()));
    dialog->setOkButtonText(tr("Rename"));
    dialog->setCancelButtonText(tr("Cancel"));
    if (auto* field = dialog->findChild<QLineEdit*>()) field->setPlaceholderText(tr("Name"));
    // Held weakly, so an open dialog does not keep a closed session alive; an answer that comes
    // too late does nothing.
    const std::weak_ptr<TerminalSession> renamed = session;
    connect(dialog, &QInputDialog::textValueSelected, this, [this, renamed](const QString& name) {
        if (const SessionPointer alive = renamed.lock()) m_sessions.rename(*alive, name);
    });
    dialog->open();
}

void SessionsPanel::askToCloseOthers(const TerminalTab& keep) {
    auto* box = new QMessageBox(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("closeOtherTabs"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    preparePlainMessageBox(*box, tr("Close the other tabs?"),
                           tr("Agents and shells running in them stop. Agents can resume their "
                              "conversations from a new session later."));
    QPushButton* close = box->addButton(tr("Close Other Tabs"), QMessageBox::DestructiveRole);
    box->setEscapeButton(box->addButton(QMessageBox::Cancel));
    // Only the id is kept and looked up again on the answer. If that tab is gone by then, nothing
    // is closed.
    const QUuid kept = keep.id;
    connect(box, &QMessageBox::buttonClicked, this, [this, close, kept](QAbstractButton* clicked) {
        if (clicked != close) return;
        // The tab as it is now: its panes may have changed while the question showed.
        for (const TerminalTab& tab : m_sessions.worktreeTabs(worktree()))
            if (tab.id == kept) return closeOtherTabs(tab);
    });
    box->open();
}

// Closes without asking; the question belongs to askToCloseOthers.
void SessionsPanel::closeOtherTabs(const TerminalTab& keep) {
    // The list is taken once, before anything closes.
    const std::vector<TerminalTab> others = m_sessions.worktreeTabs(worktree());
    for (const TerminalTab& tab : others) {
        if (tab.id == keep.id) continue;
        for (const QUuid& id : tab.tree.ids())
            if (const SessionPointer session = m_sessions.session(id)) m_sessions.close(session);
    }
    // Selected last, since the kept tab need not be the current one and closing others can move
    // the selection.
    m_sessions.selectTab(keep, worktree());
}

void SessionsPanel::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Tokens::color(Color::well, this));
}

} // namespace corvask
