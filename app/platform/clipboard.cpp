/*
 * Clears the system clipboard, then sets the given text as its new content.
 */
#include "app/platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace corvask::Clipboard {

void copy(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace corvask::Clipboard
