#pragma once

#include "app/ui/font.h"
#include "app/ui/tokens.h"

#include <QAbstractButton>

namespace corvask {

// A small text button of the review column's bars, drawn in the colour tokens of the moment: plain
// text with a hover fill, a bordered button, or a capsule pill in a fill of its own.
class TextButton : public QAbstractButton {
    Q_OBJECT

  public:
    enum class Style : quint8 { borderless, bordered, pill };

    TextButton(const QString& text, Style style, QWidget* parent = nullptr);

    void setInk(Color ink);
    void setFill(Color fill);
    // Padding around the text inside the frame.
    void setPadding(int horizontal, int vertical);
    // Room before the frame, inside the button's own width.
    void setLeading(int leading);
    // A help text shown as written.
    void setHelp(const QString& help);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    Style style;
    Color ink = Color::ink;
    Color fill = Color::chip;
    int horizontal = 8;
    int vertical = 3;
    int leading = 0;
    bool hovered = false;
};

} // namespace corvask
