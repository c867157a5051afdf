/*
 * Composes the About box's wording and shows it in a message box. open() fills the box from text()
 * and details() and returns while it is still on screen; the box deletes itself on closing, so a
 * caller must not keep the bare pointer beyond that.
 */
#include "app/shell/about_box.h"

#include "app/ui/alerts.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>
#include <unicode/uversion.h>
#include <vterm.h>

namespace corvask {

QString AboutBox::text() {
    const QString version = QApplication::applicationVersion();
    // With no version set the name stands alone, without a trailing space.
    return version.isEmpty() ? QStringLiteral("corvask") : QStringLiteral("corvask %1").arg(version);
}

QString AboutBox::details() {
    // The Qt version is that of the library loaded at run time; the libvterm and ICU versions are
    // macros, fixed when the program was built.
    return QStringLiteral(
               "A Git client for reviewing what coding agents change.\n\n"
               "Built on Qt %1 (LGPL-3.0), QCoro (MIT), libvterm %2.%3 (MIT), tree-sitter and its "
               "grammars (MIT), ICU %4 (Unicode License), libplist (LGPL-2.1), xcb (MIT) and the "
               "Lucide icons (ISC). Each library keeps its own licence; git runs as its own program "
               "(GPL-2.0).")
        .arg(QString::fromLatin1(qVersion()))
        .arg(VTERM_VERSION_MAJOR)
        .arg(VTERM_VERSION_MINOR)
        .arg(QStringLiteral(U_ICU_VERSION));
}

QMessageBox* AboutBox::open(QWidget* window) {
    auto* box = new QMessageBox(QMessageBox::Information, QString(), QString(), QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    preparePlainMessageBox(*box, text(), details());
    box->setWindowTitle(QStringLiteral("About Corvask"));
    box->setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box->open();
    return box;
}

} // namespace corvask
