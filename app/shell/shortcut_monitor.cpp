#include "app/shell/shortcut_monitor.h"

#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/keystroke_from_key_event.h"
#include "app/shell/command_registry.h"
#include "app/shell/settings_view.h"
#include "app/ui/key_chords.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>

namespace corvask {

namespace {

// Far longer than the accessibility bridge waits for a screen reader's answer before it posts a key on.
constexpr quint64 copyWait = 1000; // ms

bool pressed(const QKeyEvent& event, ActionId id) {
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

void ShortcutMonitor::watchSettings(SettingsView* watched) {
    settings = watched;
}

bool ShortcutMonitor::Press::matches(const QKeyEvent& event) const {
    return key == event.key() && modifiers == int(event.modifiers()) &&
           (timestamp == event.timestamp() || isCopiedBy(event));
}

bool ShortcutMonitor::Press::isCopiedBy(const QKeyEvent& event) const {
    // The bridge's copy of a press from the window system has lost its time and is posted; Qt sends it
    // a shortcut override of its own, as it does for every key press posted.
    return key == event.key() && modifiers == int(event.modifiers()) && timestamp != 0 &&
           event.timestamp() == 0 && !event.spontaneous();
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
    if (!window || window != settings) return false;
    // An input method composing in a field takes the Escape itself.
    if (composing && composing == receiver) return false;
    window->close();
    return true;
}

bool ShortcutMonitor::dispatchShortcut(QWidget* receiver, const QKeyEvent& event) const {
    if (isExtraFlagged(event)) return false;
    QWidget* window = receiver ? receiver->window() : nullptr;
    const CommandContext context = CommandRegistry::front(window);
    // A sheet over the window keeps the keys the window would hear, as Qt keeps its menus' shortcuts.
    const bool front = context.model && window == QApplication::activeWindow() && !window->isModal();
    // A command whose rule fails passes its chord on to the next one, then to the views and menus.
    for (const Command& command : CommandRegistry::all()) {
        if (command.heard == Heard::byMenu || !command.chord || !pressed(event, *command.chord)) continue;
        if (command.heard == Heard::byMonitor && !front) continue;
        if (!command.isEnabled(context)) continue;
        command.run(context);
        return true;
    }
    return false;
}

bool ShortcutMonitor::handleShortcutKey(QWidget* receiver, const QKeyEvent& event) const {
    return closeSettingsOnEscape(receiver, event) || dispatchShortcut(receiver, event);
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
    if (settings && settings->isRecordingHotKey()) return false;

    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // The override of a copy: the press it copies was heard already.
        const auto copied = std::find_if(overridden.cbegin(), overridden.cend(),
                                         [key](const Press& press) { return press.isCopiedBy(*key); });
        if (copied != overridden.cend()) {
            if (copied->consumed) key->accept();
            return copied->consumed;
        }
    }
    if (type == QEvent::KeyPress) {
        const auto seen = std::find_if(overridden.begin(), overridden.end(),
                                       [key](const Press& press) { return press.matches(*key); });
        if (seen != overridden.end()) {
            const bool consumed = seen->consumed;
            overridden.erase(overridden.begin(), seen + 1);
            return consumed;
        }
    }
    noteTerminalKey(receiver, *key);
    const bool consumed = handleShortcutKey(receiver, *key);
    if (type == QEvent::ShortcutOverride) {
        // A press whose key never came (a menu's shortcut took it, or a reader kept it) is forgotten
        // once the bridge would have posted it long since; of presses made up without a time, only the
        // last is kept, as their keys follow at once.
        const quint64 time = key->timestamp();
        overridden.removeIf([time](const Press& press) {
            return press.timestamp == time || press.timestamp + copyWait < time;
        });
        overridden.append(Press{key->key(), int(key->modifiers()), key->timestamp(), consumed});
        // Accepted, the override keeps the chord from the menus' shortcuts.
        if (consumed) key->accept();
    }
    return consumed;
}

} // namespace corvask
