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
    QSize minimumSizeHint() const override;
    // The title as a prominent button draws it: cut at its end where the button is given less room
    // than it asks for.
    QString shownTitle() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static constexpr int padding = 13; // between the fill's edge and the symbol or title
    // The title's font: the button's own, bolder.
    QFont titleFont() const;

    bool prominent = false;
    Color fillColor = Color::inverseFill;
    Color inkColor = Color::inverseInk;
};

} // namespace corvask
