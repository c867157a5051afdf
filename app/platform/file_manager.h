#pragma once

#include <QUrl>

#include <functional>

namespace corvask::FileManager {

// Opens a file manager window with the file selected (org.freedesktop.FileManager1.ShowItems on
// the session bus); where no file manager answers, opens the file's folder instead. Reports nothing.
void showItem(const QUrl& file);

// Tests put their own in place; an empty function brings the desktop's back.
void useRevealer(std::function<void(const QUrl&)> revealer);

} // namespace corvask::FileManager
