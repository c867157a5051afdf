#pragma once

#include "app/ui/tokens.h"

#include <QWidget>

namespace corvask {

// A plain surface filled with a colour token (rounded when asked), drawn in the appearance of the
// moment, so it follows a switch between light and dark.
class TokenPanel : public QWidget {
    Q_OBJECT

  public:
    TokenPanel(Color fill, qreal radius = 0, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Color fill;
    qreal radius;
};

} // namespace corvask
