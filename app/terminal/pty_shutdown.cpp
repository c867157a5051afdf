#include "app/terminal/pty_shutdown.h"

#include "app/terminal/pty_process.h"
#include "app/terminal/terminal_emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace corvask {

namespace {
constexpr int reapMs = 1000; // a killed group is gone at once; its leader's reap takes a reader's turn
}

bool PtyShutdown::awaitAll(int graceMs, const std::function<void(int left)>& turn) {
    QElapsedTimer clock;
    clock.start();
    bool killed = false;
    while (true) {
        const int left = PtyProcess::liveCount();
        if (left == 0) return true;
        if (!killed && clock.elapsed() >= graceMs) {
            PtyProcess::killAllGroups();
            killed = true;
        }
        if (killed && clock.elapsed() >= graceMs + reapMs) return false;
        if (turn) turn(left);
        QThread::msleep(10);
    }
}

void PtyShutdown::endAll() {
    // The last output is still parsed, and a parse waits for its announcement once a good deal of it
    // is parsed: the events go on while waiting, though the event loop has ended.
    const auto announce = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    awaitAll(0, [&](int) { announce(); });
    // On a busy machine a killed program's reader may still be taking its last output, which it hands to
    // a parse, after the reap's usual time: both are waited for, until neither is left.
    while (true) {
        const bool parsed = TerminalEmulator::awaitParsing(10);
        if (parsed && PtyProcess::liveCount() == 0 && TerminalEmulator::awaitParsing(0)) return;
        announce();
        if (parsed) QThread::msleep(10);
    }
}

} // namespace corvask
