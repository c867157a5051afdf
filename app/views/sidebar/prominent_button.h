#pragma once

#include <QPushButton>

namespace corvask {

// The commit box's filled button (Commit, Amend); "Commit…" draws as a plain button.
class ProminentButton : public QPushButton {
    Q_OBJECT

  public:
    using QPushButton::QPushButton;
    bool isProminent() const { return prominent; }
    void setProminent(bool on);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool prominent = false;
};

} // namespace corvask
