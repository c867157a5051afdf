#pragma once

#include <QThreadPool>

namespace corvask {

// The threads for git commands that talk to other hosts (fetch, pull, push, clone, LFS). An
// unreachable host can hold such a command for minutes; on a lane of their own they never keep a
// window's reads waiting for a thread of the git pool.
QThreadPool& networkPool();

} // namespace corvask
