#pragma once

#include <QUrl>

#include <functional>

namespace corvask::Workspace {

// Opens a URL with the desktop's default application for it (QDesktopServices); reports nothing.
void open(const QUrl& url);

// Tests put their own opener in place; an empty function brings the desktop's back.
void useOpener(std::function<void(const QUrl&)> opener);

} // namespace corvask::Workspace
