#include "app/terminal/pty_shutdown.h"

#include "app/terminal/pty_process.h"
#include "app/terminal/terminal_emulator.h"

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
    awaitAll(0, {});
    TerminalEmulator::awaitParsing();
}

} // namespace corvask
