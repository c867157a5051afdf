#pragma once

#include "app/terminal/terminal_cell.h"
#include "app/terminal/terminal_color_query.h"
#include "app/terminal/terminal_line.h"
#include "app/terminal/terminal_mode_scanner.h"
#include "app/terminal/terminal_parameter_limit.h"
#include "app/terminal/terminal_plain_text.h"
#include "app/terminal/terminal_sequence_guard.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct VTerm;
struct VTermState;

namespace corvask {

class TerminalScreen;

enum class TerminalCursorShape { block, underline, bar };
enum class TerminalMouseMode { none, click, drag, move };

// Rows of the screen a change touched ({-1, -1} when none) and the lines that moved into the scroll-back
// with it.
struct TerminalDamage {
    int firstRow = -1;
    int lastRow = -1;
    int scrolled = 0;
    void add(const TerminalDamage& other);
};

// A program's output through libvterm's parser and state onto a screen of our own, with a scroll-back
// behind it. Plain text, short lines that scroll the whole screen and colour codes are carried out here
// rather than by libvterm, which only keeps its cursor and its pen in step: a flood spends its time on
// what it changes, not in libvterm's parser. Not thread-safe: its owner serialises every call (under the
// terminal's lock), and lines are numbered as in TerminalPosition.
class TerminalFeed {
  public:
    static constexpr int fewestColumns = 2; // libvterm crashes on a wide character that has no two columns

    // Every piece of bytes meant for libvterm (before the plain text in it is written here instead) and
    // every size it is given, in order: a second libvterm fed the same must show the same screen.
    struct ParserTap {
        std::function<void(QByteArrayView bytes)> input;
        std::function<void(int rows, int columns)> resized;
    };

    // What the program set and where its output left the cursor.
    struct Modes {
        QString title;
        int cursorRow = 0;
        int cursorColumn = 0;
        bool cursorShown = true;
        bool cursorBlinking = true;
        TerminalCursorShape shape = TerminalCursorShape::block;
        TerminalMouseMode mouse = TerminalMouseMode::none;
        bool altScreen = false;
        bool reverse = false;
    };

    // What the output changed since it was last taken.
    struct Changes {
        TerminalDamage damage;
        bool titleChanged = false;
        int bells = 0;
    };

    // What goes back to the program after a write: libvterm's answers (cursor position, device
    // attributes, colours), then as many reports of the scheme as were asked for.
    struct Answers {
        QByteArray bytes;
        int schemeQueries = 0;
    };

    TerminalFeed(int rows, int columns);
    ~TerminalFeed();
    TerminalFeed(const TerminalFeed&) = delete;
    TerminalFeed& operator=(const TerminalFeed&) = delete;

    Answers write(const char* data, qsizetype size);
    // A size other than the present one, already within the least.
    void resize(int rows, int columns);
    void setParserTap(ParserTap tapIn) { tap = std::move(tapIn); }
    // The colours shown, for a program that asks for them.
    void setColors(const TerminalColorQuery::Colors& colors) { shownColors = colors; }

    // libvterm, for the input encoder, and where libvterm's output callback writes.
    VTerm* vterm() const { return vt; }
    QByteArray& libvtermOutput() { return outgoing; }

    int rows() const { return rowCount; }
    int columns() const { return columnCount; }
    const Modes& modes() const { return shown; }
    bool schemeReportsEnabled() const { return scanner.schemeReportsEnabled(); }
    Changes takeChanges();

    // --- contents ---
    void setScrollbackLimit(int lines);
    int scrollbackLimit() const { return limit; }
    void clearScrollback();
    int scrollbackLines() const { return static_cast<int>(scrollback.size()); }
    int lineCount() const { return scrollbackLines() + rowCount; }
    long long droppedLines() const { return dropped; }
    // The cells of a line (short lines of the scroll-back are padded with blanks up to the screen's width).
    void lineCells(int line, std::vector<TerminalCell>& cells) const;
    TerminalLineText lineText(int line) const;
    bool isWrapped(int line) const;

  private:
    struct Callbacks; // the screen's and libvterm's calls into this object

    void writeVterm(const char* data, qsizetype size);
    bool scrollLineHere(const char* from, const char* end);
    void endLinesScrolledHere();
    // libvterm's cursor is on the screen and within its row's width.
    bool cursorWithinRow() const;
    void takeScreenDamage();
    void forgetScrollRegion();
    void keepCursorOnScreen();
    void writeOwnSequence(const QByteArray& sequence);
    void resyncCursor();
    void markWrapped(long long fromAbsolute, long long toAbsolute);
    bool reachesLastColumn(int row) const;

    VTerm* vt = nullptr;
    VTermState* state = nullptr;
    std::unique_ptr<TerminalScreen> screen;
    ParserTap tap;
    int rowCount;
    int columnCount;
    QByteArray outgoing; // what libvterm produced while handling one call

    TerminalParameterLimit parameterLimit;
    TerminalSequenceGuard sequenceGuard;
    TerminalModeScanner scanner;
    TerminalPlainText plainText;
    QByteArray heldBack; // the start of a string sequence whose end has not arrived
    TerminalColorQuery::Colors shownColors;
    QByteArray colorQueryEnds; // found by the scanner in the bytes being fed, not answered yet

    std::deque<TerminalLine> scrollback; // cells as the screen gave them, adopted when read
    int limit = 10000;
    std::deque<bool> screenWrapped; // by row: each scroll takes the first and adds a last
    long long pushedTotal = 0;      // lines ever pushed off the top of the screen
    long long dropped = 0;
    long long pushedAtCursor = 0; // pushedTotal when the cursor last moved
    bool penAhead = false;        // pen codes carried out here that libvterm's own pen lacks
    bool feedingText = false;     // only printable text is being fed: a move to a later row is a wrap
    std::string unfedMoves;       // cursor moves over text written here, for libvterm's next call
    bool scrollingHere = false;   // lines are scrolled here, and libvterm's cursor waits for the end
    TerminalDamage pendingDamage;
    bool titleChangedHere = false;
    int bellsHere = 0;
    Modes shown;
};

} // namespace corvask
