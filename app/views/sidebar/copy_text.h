#pragma once

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace corvask {

// Replaces whatever the clipboard held with one plain text.
inline void copyText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

} // namespace corvask
