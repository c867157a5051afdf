#pragma once

#include "app/ui/tokens.h"

#include <QLabel>

namespace corvask {

// Plain wrapped text in the caption font, drawn in a colour token that is read at paint time, so it
// follows the light or dark appearance.
class CaptionLabel : public QLabel {
    Q_OBJECT

  public:
    explicit CaptionLabel(const QString& text = {}, QWidget* parent = nullptr);

    Color color() const { return m_color; }
    void setColor(Color color);

    // A box layout asks with its own width even when the label is held narrower and aligned in it.
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Color m_color = Color::inkSecondary;
};

} // namespace corvask
