#pragma once

#include <QWidget>

namespace corvask {

// The bottom layer of the switcher card. Desktops give no portable blur, so where a compositor
// runs it is the raised colour at 82% over a see-through window, and the solid raised colour
// where none does.
class Backdrop : public QWidget {
    Q_OBJECT

  public:
    static constexpr qreal opacity = 0.82;
    static constexpr qreal radius = 22;

    explicit Backdrop(QWidget* parent = nullptr);

    // Whether windows can show what lies behind them: Wayland always, X11 when a compositing
    // manager owns the screen's selection.
    static bool compositorRuns();
    bool translucent() const { return m_translucent; }
    void setTranslucent(bool translucent);

    QColor fill() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_translucent;
};

} // namespace corvask
