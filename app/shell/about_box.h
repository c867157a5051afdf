#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace corvask {

// Help ▸ About Corvask: the version, the licences, and the libraries the program is built on.
namespace AboutBox {

QString text();
QString details();
// Opens the box over the window, modal to it, and lets it go when closed.
QMessageBox* open(QWidget* window);

} // namespace AboutBox

} // namespace corvask
