/*
 * Runs the switcher from opening to the action on the picked row. show() collects sessions and
 * recent folders, and present() builds a new view from them inside the one window, which is made
 * on first use and reused. The view reports back through the actions given to it, which lead to
 * hide(), choose() or startSession(). The new-session chord takes another path: the window's event
 * filter catches it and calls the function held in the shared SwitcherKeys.
 */
#include "app/switcher/switcher_panel.h"

#include "app/model/recent_repositories.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/window_opener.h"
#include "app/model/worktree_state.h"
#include "app/sessions/global_hot_key.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/switcher/backdrop.h"
#include "app/switcher/switcher_view.h"
#include "app/ui/key_chords.h"

#include <QApplication>
#include <QCollator>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace corvask {

// The frameless window that floats the card above other programs. It hides when it stops being
// the active window, and catches the new-session chord before the search field can take it as
// Return.
class SwitcherWindow : public QWidget {
  public:
    explicit SwitcherWindow(SwitcherPanel& panel)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_panel(panel) {
        setObjectName(QStringLiteral("switcherPanel"));
        setWindowTitle(tr("Switcher"));
        // Decided once, when the window is made; sizing, margin and position all follow this
        // answer afterwards.
        m_translucent = Backdrop::compositorRuns();
        if (m_translucent) setAttribute(Qt::WA_TranslucentBackground);
        // A filter on the application sees events before the widgets they are meant for, including
        // those of other windows, hence the checks in eventFilter.
        qApp->installEventFilter(this);
        // The window system's focus, not the widget's activation, which treats tool windows apart.
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
            // Focus changes can arrive before the new window has the focus itself. Only after it
            // has had it once does losing it hide the switcher.
            if (focused && focused == windowHandle())
                m_wasActive = true;
            else if (m_wasActive && isVisible())
                m_panel.hide(); // another window or program took the focus
        });
    }
    ~SwitcherWindow() override { qApp->removeEventFilter(this); }

    bool translucent() const { return m_translucent; }

    void setContent(SwitcherView* view) {
        if (m_content) {
            // Out of sight at once; deleted once whatever it is doing now is over.
            m_content->hide();
            m_content->deleteLater();
        }
        // Must be set before resizeToCard(), which reads the card's height from m_content.
        m_content = view;
        view->setParent(this);
        if (m_translucent) {
            setFixedSize(SwitcherPanel::panelWidth, SwitcherPanel::panelHeight);
            view->setGeometry(rect());
        } else {
            // Without a compositor nothing shows through: the window is the card, its corners cut.
            resizeToCard();
        }
        // A child added to a window that is already visible stays hidden until it is shown
        // explicitly.
        view->show();
    }

    void resizeToCard() {
        if (!m_content || m_translucent) return;
        const QSize card(SwitcherView::cardWidth, m_content->cardHeight());
        setFixedSize(card);
        // Follows setFixedSize, so rect() already has the card's new size here and for the mask.
        m_content->setGeometry(rect());
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Backdrop::radius, Backdrop::radius);
        setMask(QRegion(shape.toFillPolygon().toPolygon()));
    }

    // Ctrl+Return, or Ctrl with the keypad's Enter, and no other modifier.
    static bool isNewSessionChord(const QKeyEvent& key) {
        // Only the modifiers come from the key table, whose first chord is used; the key itself is
        // fixed to Return or Enter below.
        const QKeyCombination chord = KeyChords::keys(ActionId::switcherNewSession)[0];
        // Qt marks the keypad's Enter with KeypadModifier, which would make the exact comparison
        // fail. Ctrl+Shift+Return still does not match.
        const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
        return held == chord.keyboardModifiers() &&
               (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (!key || !isVisible()) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Qt hands a key press to the QWindow first and then to the widget. The QWindow is no
        // QWidget and is passed over, so one press does not run the chord twice.
        if (!widget || widget->window() != this) return false;
        if (!isNewSessionChord(*static_cast<QKeyEvent*>(event))) return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept(); // ours: no shortcut of the program takes it
            return true;
        }
        // Looked up at the time of the press, so the function set last is called. With none set
        // the chord is still swallowed and does not reach the field as Return.
        if (m_panel.keys().commandReturn) m_panel.keys().commandReturn();
        return true;
    }

    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        // Shown again while the window system still counts it as focused: no change will come.
        if (QGuiApplication::focusWindow() && QGuiApplication::focusWindow() == windowHandle())
            m_wasActive = true;
    }

    void hideEvent(QHideEvent* event) override {
        QWidget::hideEvent(event);
        // The next showing again waits until the window has had the focus before a loss can hide
        // it.
        m_wasActive = false;
    }

  private:
    SwitcherPanel& m_panel;
    QPointer<SwitcherView> m_content;
    bool m_translucent = false;
    bool m_wasActive = false;
};

SwitcherPanel::SwitcherPanel() = default;

SwitcherPanel& SwitcherPanel::shared() {
    // Allocated once and not deleted, so it stays valid while other static objects are destroyed
    // at exit.
    static SwitcherPanel* instance = new SwitcherPanel;
    return *instance;
}

bool SwitcherPanel::isVisible() const {
    return m_window && m_window->isVisible();
}

SwitcherView* SwitcherPanel::view() const {
    return m_view;
}

QWidget* SwitcherPanel::window() const {
    return m_window;
}

void SwitcherPanel::toggleSwitcher() {
    if (isVisible())
        hide();
    else
        show();
}

QList<RepositoryModel*> SwitcherPanel::ordered(QList<RepositoryModel*> models) {
    // The C locale compares plain code points; any real language gives the file manager's order.
    QLocale locale;
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    // Digits compare by value: "repo2" comes before "repo10".
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto name = [](const RepositoryModel* model) {
        // cleanPath drops a trailing slash, without which fileName() would be empty: "/src/app/"
        // gives "app".
        return QFileInfo(QDir::cleanPath(WorktreeState::of(*model).rootPath())).fileName();
    };
    // Stable, so models whose folders have equal names keep the order they came in.
    std::stable_sort(models.begin(), models.end(), [&](const RepositoryModel* a, const RepositoryModel* b) {
        return collator.compare(name(a), name(b)) < 0;
    });
    return models;
}

void SwitcherPanel::show() {
    const QList<SwitcherSession> sessions =
        SwitcherSession::collect(ordered(RepositoryRegistry::shared().models()));
    QList<QUrl> recents;
    // Folders that no longer exist are left out, as are URLs that are not local files, since their
    // path is empty.
    for (const QUrl& url : RecentRepositories::shared().urls())
        if (QFileInfo::exists(url.toLocalFile())) recents.append(url);
    present(sessions, recents);
}

QPoint SwitcherPanel::placement(const QRect& available) {
    // The view's margin is taken off so that the card, not the window around it, starts a fifth of
    // the way down. On an area of 1920 by 1080 at 0, 0 the window's left is 960 - 380 = 580 and
    // the card's top is 216.
    return {available.left() + available.width() / 2 - panelWidth / 2,
            available.top() + available.height() / 5 - SwitcherView::margin};
}

void SwitcherPanel::present(const QList<SwitcherSession>& sessions, const QList<QUrl>& recents) {
    if (!m_window) m_window = new SwitcherWindow(*this);
    std::optional<QString> hotKey;
    if (const std::optional<KeyCombo> combo = GlobalHotKey::load()) hotKey = combo->display();

    // The actions hold a guarded pointer and do nothing once the panel is gone.
    QPointer<SwitcherPanel> self(this);
    SwitcherView::Actions actions;
    actions.close = [self] {
        if (self) self->hide();
    };
    actions.choose = [self](const SwitcherRow::Target& target) {
        if (self) self->choose(target);
    };
    actions.startSession = [self](const SwitcherRow::Target& target) {
        if (self) self->startSession(target);
    };
    auto* view = new SwitcherView(sessions, recents, hotKey, std::move(actions), m_keys,
                                  m_window->translucent() ? SwitcherView::margin : 0);
    m_view = view;
    m_window->setContent(view);
    // Without a compositor the window has the card's size and must be fitted again as the text
    // changes; otherwise resizeToCard() returns at once.
    connect(view->field(), &QLineEdit::textChanged, m_window,
            [window = m_window] { window->resizeToCard(); });

    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    // The pointer may be on no known screen; with no primary screen either, the origin stays at 0,
    // 0.
    if (!screen) screen = QGuiApplication::primaryScreen();
    QPoint origin = screen ? placement(screen->availableGeometry()) : QPoint();
    // Here the view has no margin of its own, so the amount that placement() took off is put back.
    if (!m_window->translucent()) origin += QPoint(SwitcherView::margin, SwitcherView::margin);
    m_window->move(origin);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    // The field takes the keys once the window is up.
    QTimer::singleShot(0, view, [view] { view->field()->setFocus(Qt::ActiveWindowFocusReason); });
}

void SwitcherPanel::hide() {
    if (m_window) m_window->hide();
}

void SwitcherPanel::choose(const SwitcherRow::Target& target) {
    // Hidden first, so the switcher is out of the way when another window comes up and takes the
    // focus.
    hide();
    if (target.kind == SwitcherRow::Target::Kind::repository) {
        WindowOpener::shared().openRepositoryWindow(QDir::cleanPath(target.repository.toLocalFile()));
        return;
    }
    // While reveal is not set, choosing a session only hides the switcher.
    if (reveal) reveal(target.session);
}

void SwitcherPanel::startSession(const SwitcherRow::Target& target) {
    hide();
    if (target.kind == SwitcherRow::Target::Kind::repository) {
        const QString root = QDir::cleanPath(target.repository.toLocalFile());
        WindowOpener::shared().openRepositoryWindow(root);
        // A folder that went away opens nothing; no model and no agent in a missing folder.
        if (!QFileInfo(root).isDir()) return;
        RepositoryRegistry::shared().model(root)->startAgent(SessionKind::claude, QString());
        return;
    }
    // The session may have ended, or its repository gone, since the rows were collected; both
    // cases end here or at the next check without opening a window.
    RepositoryModel* model = RepositoryRegistry::shared().modelForSession(target.session);
    if (!model) return;
    const auto session = SessionStore::of(*model).session(target.session);
    if (!session) return;
    SessionKind kind = session->kind();
    // A shell that hosts an agent leads to a new agent session, not another shell; other kinds are
    // kept.
    if (kind == SessionKind::shell && session->hostsAgent()) kind = SessionKind::claude;
    WindowOpener::shared().openRepositoryWindow(WorktreeState::of(*model).rootPath());
    startBeside(model, session->worktree(), int(kind));
}

// The arguments are held by value in the coroutine, because the caller returns while the worktree
// is still being selected.
QCoro::Task<> SwitcherPanel::startBeside(QPointer<RepositoryModel> model, std::optional<QString> worktree,
                                         int kind) {
    // No worktree, or the one already selected, needs no wait and goes straight to the start.
    if (worktree && model && *worktree != WorktreeState::of(*model).selectedPath()) {
        QCoro::Task<> selecting = model->selectWorktree(*worktree);
        co_await std::move(selecting);
    }
    // Checked again because the model may have been deleted during the wait.
    if (model) model->startAgent(SessionKind(kind), QString());
}

} // namespace corvask
