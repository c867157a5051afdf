#pragma once

#include <QWidget>

namespace corvask {

// A one-pixel line across its parent in the hairline colour, between parts of a column.
class Hairline : public QWidget {
    Q_OBJECT

  public:
    explicit Hairline(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace corvask
