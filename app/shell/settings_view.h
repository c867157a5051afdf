#pragma once

#include <QWidget>

class QTabWidget;

namespace corvask {

class GeneralSettingsView;
class LaunchSettingsView;
class TerminalSettingsView;

// The one settings window: tabs General, Terminal and Launch, opening at the tab last chosen
// (the user default "settingsTab"). Closing it deletes it; the next one is built from the stored
// values.
class SettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsView(QWidget* parent = nullptr);

    // Shows the settings window, making it when none is open, and brings it to the front.
    static SettingsView* showShared();
    // The open settings window, or null.
    static SettingsView* shared();

    QTabWidget* tabs() const { return m_tabs; }
    TerminalSettingsView* terminalTab() const { return m_terminal; }
    LaunchSettingsView* launchTab() const { return m_launch; }
    // True while the hot-key row records a chord: the program's own shortcuts then leave every key
    // to it.
    bool isRecordingHotKey() const;

  private:
    QTabWidget* m_tabs;
    GeneralSettingsView* m_general;
    TerminalSettingsView* m_terminal;
    LaunchSettingsView* m_launch;
};

} // namespace corvask
