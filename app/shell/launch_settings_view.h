#pragma once

#include <QWidget>

namespace corvask {

class CommandLineToolRow;
class SwitcherHotKeyRow;

// The Launch tab: the command-line tool under "Terminal" and the switcher's hot key under "Any app".
class LaunchSettingsView : public QWidget {
    Q_OBJECT

  public:
    explicit LaunchSettingsView(QWidget* parent = nullptr);

    // As tall as the wrapped texts need at the fixed width.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    CommandLineToolRow* commandLineToolRow() const { return m_toolRow; }
    // Where the hot-key row goes.
    QWidget* anyAppSection() const { return m_anyApp; }
    SwitcherHotKeyRow* hotKeyRow() const { return m_hotKeyRow; }

  private:
    CommandLineToolRow* m_toolRow;
    QWidget* m_anyApp;
    SwitcherHotKeyRow* m_hotKeyRow;
};

} // namespace corvask
