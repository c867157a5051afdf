#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace corvask {

class SettingsView;

// The program's own shortcuts, heard before any view or menu: one application event filter counts
// what is typed into an agent's prompt, reports interrupt keys, closes Settings on Escape and
// dispatches the registry's chords against the front repository. Chords are taken at their shortcut
// override, so a consumed key never reaches a menu action or the focused view.
class ShortcutMonitor : public QObject {
    Q_OBJECT

  public:
    static ShortcutMonitor& shared();
    // Installs the filter on the application, once.
    void install();
    // The settings window: Escape closes it, and while its hot-key row records a chord every key
    // passes untouched. None until one is given; a closed one is forgotten.
    void watchSettings(SettingsView* settings);

    // Whether Caps Lock is on for a key press (any extra modifier fails every chord); tests put their
    // own in place.
    std::function<bool(const QKeyEvent& event)> capsLock;

    // The steps of one key press, for `receiver`, the widget the press is for.
    static void noteTerminalKey(QWidget* receiver, const QKeyEvent& event);
    bool closeSettingsOnEscape(QWidget* receiver, const QKeyEvent& event) const;
    bool dispatchShortcut(QWidget* receiver, const QKeyEvent& event) const;
    // Everything a key press goes through; true when it is consumed.
    bool handleShortcutKey(QWidget* receiver, const QKeyEvent& event) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ShortcutMonitor();
    bool isExtraFlagged(const QKeyEvent& event) const;

    // A press seen at its shortcut override, which its key press must not count or run again.
    struct Press {
        int key = 0;
        int modifiers = 0;
        quint64 timestamp = 0;
        bool consumed = false;
        bool matches(const QKeyEvent& event) const;
        bool isCopiedBy(const QKeyEvent& event) const;
    };
    // Oldest first. While a screen reader listens, the accessibility bridge holds each key press back
    // and posts a copy once the reader has passed on it, so several presses may wait for their keys.
    QList<Press> overridden;
    QPointer<QObject> composing; // the widget an input method composes in
    QPointer<SettingsView> settings;
    bool installed = false;
};

} // namespace corvask
