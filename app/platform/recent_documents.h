#pragma once

#include <QString>
#include <QUrl>

namespace corvask::RecentDocuments {

// The desktop's list of recently used files: $XDG_DATA_HOME/recently-used.xbel.
QString path();

// Notes a folder there as used by this program now: its entry is added, or its times and our use
// count are updated. Every other entry is kept. A file that does not parse is left alone, and so
// is one that cannot be written; nothing is reported. Blocking, for a pool thread; safe to call
// from several at once.
void note(const QUrl& folder);

} // namespace corvask::RecentDocuments
