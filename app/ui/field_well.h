#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

namespace corvask {

// The rounded well behind a plain search or filter field, edged by a hairline (or another token).
class FieldWell : public QWidget {
    Q_OBJECT

  public:
    explicit FieldWell(QWidget* parent = nullptr, qreal radius = 7, Color edge = Color::hairline)
        : QWidget(parent), radius(radius), edge(edge) {}

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal radius;
    Color edge;
};

} // namespace corvask
