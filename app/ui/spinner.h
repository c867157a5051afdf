#pragma once

#include <QTimer>
#include <QWidget>

namespace corvask {

// The small spinning indicator of work under way; it turns only while shown.
class Spinner : public QWidget {
    Q_OBJECT

  public:
    explicit Spinner(int side = 16, QWidget* parent = nullptr);

    // Draws one frame centred in `rect`; shared with views that paint their own loading state.
    static void paint(QPainter& painter, const QRectF& rect, int step, const QColor& ink);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer m_timer;
    int m_step = 0;
};

} // namespace corvask
