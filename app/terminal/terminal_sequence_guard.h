#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace corvask {

// Keeps from libvterm 0.1.4 the sequences it mishandles; sequences and characters may be split across
// chunks.
// - The repeat (CSI Ps b): libvterm writes through a null pointer when it repeats a wide character up to
//   the right edge and spins forever when no whole character came before. The sequence is cancelled
//   where it ends (CAN) and the last printed character follows as often as asked, so a repeat wraps and
//   scrolls as printed text does.
// - A status request (DCS $ q …) libvterm does not know: its reply reads memory that is not there.
//   Every request is turned into a string libvterm ignores, and one it knows is asked again once whole.
// - A control between a string's ESC and what follows: libvterm copies past the string's end. It is
//   dropped.
// - The screen alignment test (ESC # 8): after it, a smaller screen and a double-width or -height line
//   crash libvterm. A test pattern no program needs; it is cancelled.
// - A C1 control written in UTF-8 (U+0080 to U+009F) as text: libvterm takes its width of -1 and moves
//   the cursor left, past the first column, where the next insert or erase writes through null cells.
//   It prints nothing, so it is dropped. Bytes of a character it cuts short that came before it are
//   written already: those that follow it are strays, written as the replacement character, so that the
//   two never join into another character (a C1 control among them).
// - A byte above ASCII amid a control sequence: it spoils the sequence, and is written as CAN so that the
//   sequence stays cancelled when the character it leads is settled away before libvterm sees it (a
//   repeat after a control in it hung libvterm).
// - A byte of 0xf8 to 0xff as text: no UTF-8, but libvterm reads leads of five and six bytes from some of
//   them. It is written as the replacement character, as a terminal shows a byte that is no UTF-8.
// - A cursor restore (ESC 8, CSI u, CSI ? 1048 l, CSI ? 1049 l) of a place saved on a larger screen:
//   libvterm puts the cursor off the screen, where the next insert writes through null cells. A sequence
//   that brings the cursor back follows every restore.
class TerminalSequenceGuard {
  public:
    // The chunk with every repeat carried out, at most `most` times each: `data` itself when it has
    // none, else a copy that stays valid until the next call.
    QByteArrayView guarded(QByteArrayView data, int most);
    // A sequence that the output left open was ended (cancelled) by one the emulator wrote itself.
    void sequenceEnded();

  private:
    enum class State {
        ground,
        escape,
        csiStart,
        repeatParameters,
        otherParameters,
        intermediates,
        deviceControl,       // after ESC P
        deviceControlDollar, // after ESC P $
        string,
        stringEscape
    };
    enum class Action { keep, drop, replace, cancel, repeat, hideRequest, askAgain, clampCursor };

    void printable(unsigned char c);
    void repeat(int most);
    void askAgain();

    State state = State::ground;
    int count = 0;          // the first parameter of the sequence open now
    bool pastFirst = false; // a separator came: later parameters do not count
    char last[4] = {};      // the last character printed, in UTF-8
    int lastSize = 0;       // 0: none yet
    char partial[4] = {};   // a character whose bytes have not all come
    int partialSize = 0;
    int partialNeeded = 0;
    bool alignment = false; // ESC # seen
    bool heldLead = false;  // a 0xc2 held back until the next byte shows whether a C1 control follows
    bool strays = false;    // a C1 control cut a character short: continuation bytes after it are strays
    bool request = false;   // the string open now is a status request
    char requested[4] = {}; // what it asks for; 4 bytes: longer than any known
    int requestedSize = 0;
    QByteArray rewritten;
};

} // namespace corvask
