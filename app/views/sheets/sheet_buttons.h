#pragma once

#include <QDialogButtonBox>
#include <QWidget>
#include <functional>

class QPushButton;

namespace corvask {

// Closes the sheet it was handed to. Safe to call once the sheet is gone: it then does nothing.
using SheetDismiss = std::function<void()>;

// A button or box title with a name in it, shown as it is: a '&' in the name is no mnemonic.
QString literalTitle(QString text);

// A push button whose title is drawn in the warning red, for one that deletes or loses something.
QPushButton* destructiveButton(const QString& title, QWidget* parent = nullptr);

// The row at the foot of a sheet: "Cancel" and the sheet's own buttons in the desktop's order. Cancel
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
    // The same for a button that deletes or loses something: its title is drawn in the warning red.
    QPushButton* addDestructiveAction(const QString& title);
    // The button Return presses.
    void setDefaultAction(QPushButton* button);
    QList<QPushButton*> actions() const { return m_actions; }

  private:
    QPushButton* add(QPushButton* button, QDialogButtonBox::ButtonRole role);

    SheetDismiss m_dismiss;
    QPushButton* m_cancel;
    QDialogButtonBox* m_box;
    QList<QPushButton*> m_actions;
};

} // namespace corvask
