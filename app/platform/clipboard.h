#pragma once

#include <QString>

// The desktop's clipboard, for the copies the program makes on the user's word.
namespace corvask::Clipboard {

// Replaces whatever the clipboard held, every format of it, with the text alone.
void copy(const QString& text);

} // namespace corvask::Clipboard
