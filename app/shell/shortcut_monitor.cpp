#include "app/shell/shortcut_monitor.h"

#include "app/model/front_repository.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/repository_model.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/keystroke_from_key_event.h"
#include "app/sessions/session_store.h"
#include "app/shell/palette_command.h"
#include "app/shell/settings_view.h"
#include "app/shell/terminal_commands.h"
#include "app/ui/key_chords.h"
#include "kit/git/diff_scope.h"
#include "kit/review/note_groups.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>

namespace corvask {

namespace {

// What the conditions of the chords read, taken once a chord matched.
struct Context {
    RepositoryModel& model;
    SessionStore& store;
    QString worktree;

    bool activeSession() const { return store.activeSession(worktree) != nullptr; }
    int paneCount() const {
        const std::optional<TerminalTab> tab = store.currentTab(worktree);
        return tab ? int(tab->tree.ids().size()) : 0;
    }
    bool severalPanesShown() const {
        const std::optional<TerminalTab> tab = store.currentTab(worktree);
        return tab && !tab->zoomed && tab->tree.ids().size() > 1;
    }
    int tabCount() const { return int(store.worktreeTabs(worktree).size()); }
    bool changes() const { return !model.changes().isEmpty(); }
    bool openNotes() const { return !model.noteGroups().open.isEmpty(); }
};

struct Row {
    QList<ChordId> chords;
    std::function<bool(const Context&)> condition;
    // Given the index of the chord that matched in `chords`.
    std::function<void(Context&, int)> action;
};

bool none(const Context&) {
    return true;
}

template <typename Call> std::function<void(Context&, int)> on(Call call) {
    return [call](Context& context, int) { call(context); };
}

std::function<void(Context&, int)> task(QCoro::Task<> (RepositoryModel::*operation)()) {
    return on([operation](Context& c) {
        startMainActorTask(c.model, [operation](RepositoryModel& model) { return (model.*operation)(); });
    });
}

const QList<Row>& rows() {
    using I = ChordId;
    static const QList<Row> table = {
        {{I::newSession}, none, on([](Context& c) { c.model.newSession(); })},
        {{I::tab1, I::tab2, I::tab3, I::tab4, I::tab5, I::tab6, I::tab7, I::tab8, I::lastTab},
         &Context::activeSession,
         [](Context& c, int index) { c.store.selectTabNumber(index, c.worktree); }},
        {{I::splitRight}, &Context::activeSession, on([](Context& c) {
             c.store.split(PaneAxis::horizontal, c.worktree, true);
         })},
        {{I::previousPane}, &Context::severalPanesShown, on([](Context& c) {
             c.store.cyclePane(-1, c.worktree);
         })},
        {{I::nextPane}, &Context::severalPanesShown, on([](Context& c) {
             c.store.cyclePane(1, c.worktree);
         })},
        {{I::refresh}, none, task(&RepositoryModel::refresh)},
        {{I::paneLeft, I::paneRight, I::paneUp, I::paneDown},
         &Context::severalPanesShown,
         [](Context& c, int index) {
             static constexpr PaneDirection directions[] = {PaneDirection::left, PaneDirection::right,
                                                            PaneDirection::up, PaneDirection::down};
             c.store.focusPane(directions[index], c.worktree);
         }},
        {{I::commandPalette}, none, on([](Context& c) { c.model.setShowsPalette(true); })},
        {{I::sendSelectionToAgent},
         [](const Context& c) { return c.model.terminalSelection().has_value(); },
         on([](Context& c) { c.model.sendSelectionToAgent(); })},
        {{I::reopenClosedSession},
         [](const Context& c) { return c.store.canReopenClosed(c.worktree); },
         on([](Context& c) { c.store.reopenClosed(c.worktree, true); })},
        {{I::splitDown}, &Context::activeSession, on([](Context& c) {
             c.store.split(PaneAxis::vertical, c.worktree, true);
         })},
        {{I::previousTab}, [](const Context& c) { return c.tabCount() > 1; }, on([](Context& c) {
             c.store.cycleTab(-1, c.worktree);
         })},
        {{I::nextTab}, [](const Context& c) { return c.tabCount() > 1; }, on([](Context& c) {
             c.store.cycleTab(1, c.worktree);
         })},
        {{I::zoomPane}, [](const Context& c) { return c.paneCount() > 1; }, on([](Context& c) {
             c.store.toggleZoom(c.worktree);
         })},
        {{I::recordRound}, none, task(&RepositoryModel::recordRound)},
        {{I::sendOpenNotes},
         [](const Context& c) {
             const QList<ReviewNote> notes = c.model.worktreeNotes();
             return std::any_of(notes.begin(), notes.end(), [](const ReviewNote& note) {
                 return note.status == ReviewNote::Status::open;
             });
         },
         on([](Context& c) { c.model.sendOpenNotes(); })},
        {{I::discardSelectedLines},
         [](const Context& c) { return c.model.hasSelectedLines(); },
         task(&RepositoryModel::discardSelectedLines)},
        {{I::stageOrUnstage},
         [](const Context& c) {
             return c.model.selectedLineCount() == 0 && c.model.focusedHunk() && !c.model.showsReviewPart() &&
                    !c.model.ignoresWhitespace();
         },
         on([](Context& c) {
             startMainActorTask(
                 c.model, [](RepositoryModel& model) -> QCoro::Task<> { co_await model.stageFocusedHunk(); });
         })},
        {{I::findInDiff}, none, on([](Context& c) { c.model.findInDiff(); })},
        {{I::toggleReview}, none, on([](Context& c) { c.model.toggleReview(); })},
        {{I::toggleTerminal}, none, on([](Context& c) { c.model.toggleTerminal(); })},
        {{I::toggleHistory}, none, on([](Context& c) { c.model.toggleHistory(); })},
        {{I::compareUncommitted, I::compareStaged, I::compareBranch},
         none,
         [](Context& c, int index) {
             static constexpr DiffScope scopes[] = {DiffScope::uncommitted, DiffScope::staged,
                                                    DiffScope::branch};
             c.model.compare(scopes[index]);
         }},
        {{I::nextFile}, &Context::changes, on([](Context& c) { c.model.focusAdjacentFile(1); })},
        {{I::previousFile}, &Context::changes, on([](Context& c) { c.model.focusAdjacentFile(-1); })},
        {{I::nextHunk}, &Context::changes, on([](Context& c) { c.model.focusAdjacentHunk(1); })},
        {{I::previousHunk}, &Context::changes, on([](Context& c) { c.model.focusAdjacentHunk(-1); })},
        {{I::markViewedAndNext}, &Context::changes, on([](Context& c) { c.model.markViewedAndFocusNext(); })},
        {{I::nextOpenNote}, &Context::openNotes, on([](Context& c) { c.model.focusAdjacentNote(1); })},
        {{I::openFileInEditor},
         [](const Context& c) { return c.model.focusedFile().has_value(); },
         on([](Context& c) { c.model.openFocusedFileInEditor(); })},
        {{I::addNoteOnHunk},
         [](const Context& c) { return c.model.focusedHunk().has_value(); },
         on([](Context& c) { c.model.addNoteOnFocusedHunk(); })},
        {{I::previousOpenNote}, &Context::openNotes, on([](Context& c) { c.model.focusAdjacentNote(-1); })},
    };
    return table;
}

bool pressed(const QKeyEvent& event, ChordId id) {
    return KeyChords::matches(event.keyCombination(), id);
}

AgentTerminalView* agentTerminal(QWidget* widget) {
    for (; widget; widget = widget->parentWidget())
        if (auto* view = qobject_cast<AgentTerminalView*>(widget)) return view;
    return nullptr;
}

} // namespace

ShortcutMonitor::ShortcutMonitor() {
    // X11 reports Lock in the key's native state; other platforms report nothing.
    capsLock = [](const QKeyEvent& event) {
        return QGuiApplication::platformName() == u"xcb" && (event.nativeModifiers() & 0x2);
    };
}

ShortcutMonitor& ShortcutMonitor::shared() {
    static ShortcutMonitor monitor;
    return monitor;
}

void ShortcutMonitor::install() {
    if (installed) return;
    installed = true;
    qApp->installEventFilter(this);
}

bool ShortcutMonitor::Press::matches(const QKeyEvent& event) const {
    return key == event.key() && modifiers == int(event.modifiers()) && timestamp == event.timestamp();
}

bool ShortcutMonitor::isExtraFlagged(const QKeyEvent& event) const {
    return capsLock && capsLock(event);
}

void ShortcutMonitor::noteTerminalKey(QWidget* receiver, const QKeyEvent& event) {
    auto* view = qobject_cast<AgentTerminalView*>(receiver);
    if (!view) return;
    view->noteKeystroke(keystrokeFromKeyEvent(event, view->hasMarkedText()));
    const bool controlC = (event.modifiers() & Qt::ControlModifier) &&
                          !(event.modifiers() & Qt::ShiftModifier) && event.key() == Qt::Key_C;
    if ((event.key() == Qt::Key_Escape || controlC) && view->onInterruptKey) view->onInterruptKey();
}

bool ShortcutMonitor::closeSettingsOnEscape(QWidget* receiver, const QKeyEvent& event) const {
    if (event.key() != Qt::Key_Escape || event.modifiers() != Qt::NoModifier || isExtraFlagged(event))
        return false;
    QWidget* window = receiver ? receiver->window() : nullptr;
    if (!window || window->objectName() != QLatin1String(SettingsView::windowObjectName)) return false;
    // An input method composing in a field takes the Escape itself.
    if (composing && composing == receiver) return false;
    window->close();
    return true;
}

bool ShortcutMonitor::dispatchShortcut(QWidget* receiver, const QKeyEvent& event) const {
    RepositoryModel* model = FrontRepository::shared().model();
    if (!model || isExtraFlagged(event)) return false;
    if ((receiver ? receiver->window() : nullptr) != QApplication::activeWindow()) return false;
    std::optional<Context> context;
    for (const Row& row : rows()) {
        for (int index = 0; index < row.chords.size(); ++index) {
            if (!pressed(event, row.chords[index])) continue;
            if (!context) context.emplace(Context{*model, SessionStore::of(*model), model->selectedPath()});
            if (!row.condition(*context)) break;
            row.action(*context, index);
            return true;
        }
    }
    return false;
}

bool ShortcutMonitor::handleShortcutKey(QWidget* receiver, const QKeyEvent& event) const {
    if (closeSettingsOnEscape(receiver, event) || dispatchShortcut(receiver, event)) return true;
    if (isExtraFlagged(event)) return false;
    if (pressed(event, ChordId::closeSession) && FrontRepository::shared().model() && closeSession)
        return closeSession();
    if (pressed(event, ChordId::biggerFont)) {
        TerminalFontCommands::bigger();
        return true;
    }
    return false;
}

bool ShortcutMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The view itself reports its own clicks; a click on one of its children focuses it too.
        if (mouse->button() == Qt::LeftButton && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            AgentTerminalView* view = agentTerminal(widget->parentWidget());
            if (view && widget != view && view->onFocus) view->onFocus();
        }
        return false;
    }
    if (type == QEvent::InputMethod) {
        const bool preedit = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
        if (preedit)
            composing = watched;
        else if (composing == watched)
            composing.clear();
        return false;
    }
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    // A key event travels from the focus widget up through its parents; act once, at its first stop.
    if (!watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (focus ? receiver != focus : !receiver->isWindow()) return false;
    if (isRecordingHotKey) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::KeyPress && overridden && overridden->matches(*key)) {
        const bool consumed = overridden->consumed;
        overridden.reset();
        return consumed;
    }
    noteTerminalKey(receiver, *key);
    const bool consumed = handleShortcutKey(receiver, *key);
    if (type == QEvent::ShortcutOverride) {
        overridden = Press{key->key(), int(key->modifiers()), key->timestamp(), consumed};
        // Accepted, the override keeps the chord from the menus' shortcuts.
        if (consumed) key->accept();
    }
    return consumed;
}

} // namespace corvask
