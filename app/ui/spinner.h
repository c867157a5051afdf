#pragma once

#include <QTimer>
#include <QWidget>

namespace corvask {

// The small turning indicator of work under way; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT

  public:
    enum class Look : quint8 {
        // Twelve spokes fading round, as wide as the widget.
        spokes,
        // An arc turning on a faint ring 13 across, centred in the widget: the toolbar's.
        ring,
    };

    explicit Spinner(int side = 16, QWidget* parent = nullptr);
    Spinner(Look look, QSize size, QWidget* parent = nullptr);

    // Draws one frame of the spokes centred in `rect`; shared with views that paint their own
    // loading state.
    static void paint(QPainter& painter, const QRectF& rect, int step, const QColor& ink);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    Look m_look;
    QTimer m_timer;
    int m_step = 0;
};

} // namespace corvask
