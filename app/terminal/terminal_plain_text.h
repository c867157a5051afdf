#pragma once

#include <QtGlobal>

namespace corvask {

// Follows the bytes libvterm 0.1.4 is fed, as its parser takes them, and the few modes that change how
// printable ASCII prints: the insert mode, the character sets and their shifts, and those that move or
// bound the cursor (origin mode, left and right margins) or mark cells (protection). It finds runs of
// printable ASCII that libvterm would print as they are, one cell each with the pen, so that the terminal
// can write most of such a run itself: libvterm spends most of a flood's time on text. Where it cannot
// tell, it finds no run. Sequences may be split across calls.
class TerminalPlainText {
  public:
    struct Run {
        qsizetype begin;
        qsizetype end;
        // libvterm prints its first character: it takes another set (SS2, SS3), or it ends a character
        // left unfinished before it, and shows as the replacement character before itself.
        bool firstByLibvterm = false;
        // Not text but a whole sequence of pen codes (CSI … m, its parameters plain), which changes nothing
        // followed here.
        bool penCodes = false;
    };

    // The first run at or after `from` of at least `shortest` bytes, or pen codes, the bytes up to its
    // end followed; {size, size} when there is none, every byte followed.
    Run next(const char* data, qsizetype size, qsizetype from, qsizetype shortest);

    // No origin mode, margins or protection was ever set: nothing but the screen bounds the cursor.
    bool screenBoundsCursor() const { return !never; }
    // Printable ASCII would print as it is and CR and LF move as they do on their own: the parser is
    // between sequences, and nothing changes how text prints or bounds the cursor. Such bytes leave
    // everything here as it is, so a caller that does not hand them to next() only says it passed them.
    bool printsPlainLines() const { return state == State::ground && plain() && !singleShift; }
    void passedPlainLines() { previousHigh = false; }

  private:
    enum class State { ground, escape, csi, deviceControl, string, stringEscape };
    // What makes printable ASCII print otherwise, each set on any sign of it. Which sets G1 to G3 hold
    // matters only once one is shifted in.
    enum Flag : unsigned {
        inserting = 1u << 0,
        shifted = 1u << 1,    // G1, G2 or G3 in use
        otherFirst = 1u << 2, // G0 is not ASCII
    };

    void step(unsigned char c);
    void escapeFinal(unsigned char c);
    void csiByte(unsigned char c);
    void endParameter();
    void csiFinal(unsigned char c);
    void reset();
    void restore();
    void set(unsigned flag) {
        flags |= flag;
        everSet |= flag;
    }
    bool plain() const { return flags == 0 && !never; }

    State state = State::ground;
    unsigned flags = 0;
    unsigned everSet = 0;      // a cursor restore may bring back any of them
    bool never = false;        // a mode we do not follow was used: no run from then on
    bool singleShift = false;  // SS2 or SS3 waits for the next character
    bool previousHigh = false; // the last byte followed was above ASCII
    // The escape or control sequence open now.
    int intermediates = 0;
    unsigned char firstIntermediate = 0;
    static constexpr unsigned char severalLeaders = 0xff;
    unsigned char leader = 0;
    int parameter = -1;      // the one being read, -1 before its first digit
    int count = 0;           // parameters ended
    bool onlyFour = false;   // the last one ended was 4, and the first
    bool hasFour = false;    // a parameter 4
    bool hasOrigin = false;  // a parameter 6 or 69
    bool hasRestore = false; // a parameter 1048 or 1049
};

} // namespace corvask
