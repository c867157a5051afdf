#pragma once

#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace corvask {

using SheetDismiss = std::function<void()>;

// A dialog over the window that holds one sheet, inset by 20 on every side at a fixed width (the
// inset included). The sheet's own closing rejects the dialog, which is safe once it is gone.
QDialog* sheetDialog(QWidget* window, int width, const QString& name,
                     const std::function<QWidget*(SheetDismiss dismiss)>& make);

} // namespace corvask
