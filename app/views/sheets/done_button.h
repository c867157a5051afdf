#pragma once

#include "app/views/sheets/sheet_buttons.h"

#include <QWidget>

class QPushButton;

namespace corvask {

// The closing row of a sheet that acts in place and has nothing to confirm: "Done" at the trailing
// edge, the button Return presses.
class DoneButton : public QWidget {
    Q_OBJECT

  public:
    explicit DoneButton(SheetDismiss dismiss, QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

  private:
    SheetDismiss m_dismiss;
    QPushButton* m_button;
};

} // namespace corvask
