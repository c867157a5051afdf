#pragma once

#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

namespace corvask {

// Closes the sheet it was handed to. Safe to call once the sheet is gone: it then does nothing.
using SheetDismiss = std::function<void()>;

// The row at the foot of a sheet: "Cancel" at the left, the sheet's own buttons at the right. Cancel
// only closes the sheet, also while its operation runs, and never stops that operation. No button
// takes Return by having focus: Return presses the default button alone, and only while it is enabled
// (the dialog that shows the sheet does that); Escape closes the dialog like Cancel.
class SheetButtons : public QWidget {
    Q_OBJECT

  public:
    explicit SheetButtons(SheetDismiss dismiss, QWidget* parent = nullptr);

    QPushButton* cancel() const { return m_cancel; }
    // One of the sheet's buttons, after those added before it. The sheet sets its enablement.
    QPushButton* addAction(const QString& title);
    // The button Return presses.
    void setDefaultAction(QPushButton* button);
    QList<QPushButton*> actions() const { return m_actions; }

  private:
    SheetDismiss m_dismiss;
    QPushButton* m_cancel;
    QHBoxLayout* m_row;
    QList<QPushButton*> m_actions;
};

} // namespace corvask
