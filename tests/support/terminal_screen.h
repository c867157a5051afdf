#pragma once

#include "app/terminal/terminal_emulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace corvask::testing {

// Everything the terminal holds, scroll-back and screen.
inline QString screenText(const TerminalEmulator& terminal) {
    return terminal.text({0, 0}, {terminal.lineCount() - 1, terminal.columns()});
}

// Waits until the terminal shows `needle`; the time limit only guards against a hang.
inline bool waitForText(const TerminalEmulator& terminal, const QString& needle, int ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!screenText(terminal).contains(needle)) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

} // namespace corvask::testing
