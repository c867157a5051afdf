#pragma once

#include <QThreadPool>

namespace corvask {

// The threads that parse files for their highlighting. Parsing yields to the git reads and the
// interface: these run at a low priority.
QThreadPool& syntaxPool();

} // namespace corvask
