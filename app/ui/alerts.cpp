#include "app/ui/alerts.h"

#include "app/ui/dialog_window.h"
#include "app/ui/symbols.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace corvask {

namespace {
// Without a given parent the alert sits over the window the user works in.
QWidget* owner(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

void preparePlainMessageBox(QMessageBox& box, const QString& message, const QString& informative) {
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    box.setInformativeText(informative);
    // Paths and git's words are shown as they are, never as markup.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    DialogWindow::prepare(box, message.section(QLatin1Char('\n'), 0, 0));
    // The icon set's symbols, not the style's older pictures.
    if (box.icon() == QMessageBox::Warning || box.icon() == QMessageBox::Critical) {
        const Color tint = box.icon() == QMessageBox::Critical ? Color::negative : Color::warning;
        box.setIconPixmap(Symbols::pixmap(QStringLiteral("exclamationmark.triangle"),
                                          Tokens::color(tint, &box), 48, box.devicePixelRatioF()));
    }
}

void MessageBoxAlerts::inform(const QString& message, const QString& informative) {
    QMessageBox box(QMessageBox::Information, QString(), QString(), QMessageBox::Ok, owner(parent));
    preparePlainMessageBox(box, message, informative);
    box.exec();
}

int MessageBoxAlerts::ask(const QString& message, const QString& informative, const QStringList& buttons) {
    QMessageBox box(QMessageBox::Warning, QString(), QString(), QMessageBox::NoButton, owner(parent));
    preparePlainMessageBox(box, message, informative);
    QList<QAbstractButton*> added;
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const bool isCancel = buttons[i] == QStringLiteral("Cancel");
        QPushButton* button =
            box.addButton(buttons[i], isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        if (i == 0) box.setDefaultButton(button);
        if (isCancel) box.setEscapeButton(button);
        added.append(button);
    }
    box.exec();
    return int(added.indexOf(box.clickedButton()));
}

} // namespace corvask
