#pragma once

#include "app/terminal/terminal_emulator.h"

#include <QString>

#include <vterm.h>

#include <deque>
#include <memory>
#include <vector>

namespace corvask::testing {

// libvterm's own screen, with a scroll-back kept as the emulator keeps its own, following an emulator:
// it is handed every byte and size the emulator hands its libvterm, so the two must show the same.
class LibvtermScreen {
  public:
    explicit LibvtermScreen(TerminalEmulator& followed);
    ~LibvtermScreen();
    LibvtermScreen(const LibvtermScreen&) = delete;
    LibvtermScreen& operator=(const LibvtermScreen&) = delete;

    int lineCount() const;
    // A line's cells as TerminalEmulator::lineCells gives them.
    std::vector<TerminalCell> line(int index) const;
    TerminalPosition cursor() const;

  private:
    static int pushLine(int columns, const VTermScreenCell* cells, void* user);
    static int popLine(int columns, VTermScreenCell* cells, void* user);

    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    int rows = 0;
    int columns = 0;
    int limit = 0;
    std::deque<std::vector<VTermScreenCell>> scrollback;
};

// Where the emulator's screen, scroll-back or cursor first differs from libvterm's; empty when nowhere.
QString screenDifference(const TerminalEmulator& ours, const LibvtermScreen& reference);

} // namespace corvask::testing
