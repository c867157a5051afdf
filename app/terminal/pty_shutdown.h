#pragma once

#include <functional>

namespace corvask {

// The end of every program on a pseudo-terminal when this program quits. A stop's escalation to SIGKILL
// runs on the pty's reader thread, which dies with this program: so quitting waits here, at most the
// grace period, for the stopped programs to end, then kills the groups that remain and waits for
// their reap.
class PtyShutdown {
  public:
    // True when none is left. `turn` runs between looks with how many are left: the caller keeps its
    // events (and the reports of the ends) going there.
    static bool awaitAll(int graceMs, const std::function<void(int left)>& turn);
    // The last step before the program tears down: kills what is still running at once, and waits for
    // its reap and for the last parse of every terminal's output, so that no thread touches a terminal
    // while the rest is taken apart.
    static void endAll();
};

} // namespace corvask
