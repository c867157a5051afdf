#include "app/terminal/terminal_emulator.h"
#include "tests/support/libvterm_screen.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace corvask;

namespace {

constexpr uint8_t command = 0xfe; // never part of UTF-8, so the output loses nothing it could mean

int rowsOf(uint8_t byte) {
    return byte % 40; // 0 too: the emulator must keep a usable size
}

int columnsOf(uint8_t byte) {
    return byte % 140;
}

void readEverything(const TerminalEmulator& terminal) {
    std::vector<TerminalCell> cells;
    for (int line = 0; line < terminal.lineCount(); ++line) {
        terminal.lineCells(line, cells);
        (void)terminal.lineText(line);
        (void)terminal.isWrapped(line);
    }
    (void)terminal.text({0, 0}, terminal.cursor());
    (void)terminal.find(QStringLiteral("a"), terminal.cursor(), true);
}

// Any difference from libvterm's own screen is a finding.
void compare(const TerminalEmulator& terminal, const testing::LibvtermScreen& reference) {
    const QString difference = testing::screenDifference(terminal, reference);
    if (difference.isEmpty()) return;
    std::fprintf(stderr, "screens differ: %s\n", qPrintable(difference));
    std::abort();
}

} // namespace

// The input is output as a program would print it, cut into chunks at 0xfe; the two bytes after each
// 0xfe resize the screen before the next chunk. The first two bytes give the first size. After every
// chunk and resize the screen must be libvterm's own screen's, fed the same.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    TerminalEmulator terminal(rowsOf(data[0]), columnsOf(data[1]));
    terminal.setScrollbackLimit(50);
    testing::LibvtermScreen reference(terminal);
    const uint8_t* end = data + size;
    const uint8_t* chunk = data + 2;
    for (const uint8_t* p = chunk; p <= end; ++p) {
        if (p < end && *p != command) continue;
        terminal.feed(QByteArrayView(reinterpret_cast<const char*>(chunk), p - chunk));
        compare(terminal, reference);
        if (p + 2 < end) {
            terminal.resize(rowsOf(p[1]), columnsOf(p[2]));
            compare(terminal, reference);
            readEverything(terminal);
            p += 2;
        }
        chunk = p + 1;
    }
    readEverything(terminal);
    return 0;
}
