#pragma once

#include "app/ui/tokens.h"

#include <QLabel>

namespace corvask {

// A plain-text label drawn in a colour token read at paint time, so it follows the light or dark
// appearance; unlike CaptionLabel it keeps QLabel's own drawing, so its text can be selectable.
class TokenLabel : public QLabel {
    Q_OBJECT

  public:
    TokenLabel(const QString& text, Color color, const QFont& font, QWidget* parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Color m_color;
};

} // namespace corvask
