#pragma once

#include <QWidget>

namespace corvask {

// The rounded well behind a plain search or filter field, edged by a hairline.
class FieldWell : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvask
