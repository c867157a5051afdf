#pragma once

#include <QTimer>
#include <QWidget>

namespace corvask {

// A small turning arc that says work is under way; it turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

  public:
    explicit BusyIndicator(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {24, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer timer;
    int angle = 0;
};

} // namespace corvask
