#pragma once

#include "app/ui/tokens.h"

#include <QPushButton>

namespace corvask {

// The commit box's filled button (Commit, Amend); "Commit…" draws as a plain button.
class ProminentButton : public QPushButton {
    Q_OBJECT

  public:
    using QPushButton::QPushButton;
    bool isProminent() const { return prominent; }
    void setProminent(bool on);
    // The fill and label colours; the inverse pair unless a view tints the button.
    void setColors(Color fill, Color ink);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool prominent = false;
    Color fillColor = Color::inverseFill;
    Color inkColor = Color::inverseInk;
};

} // namespace corvask
