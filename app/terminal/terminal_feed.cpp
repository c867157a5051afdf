#include "app/terminal/terminal_feed.h"

#include "app/terminal/terminal_pen_codes.h"
#include "app/terminal/terminal_screen.h"
#include "app/terminal/terminal_text_scan.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

namespace corvask {

namespace {

static_assert(TerminalCell::maxChars == VTERM_MAX_CHARS_PER_CELL);

// A colour holding libvterm's bytes (its type where our kind goes) as ours, taken as the four bytes it
// is. Without branches: neighbouring cells change colours all the time, which a branch would guess wrong.
template <int DefaultFlag> TerminalColor adopted(TerminalColor color) {
    using Kind = TerminalColor::Kind;
    // For each of libvterm's types, our kind in the first byte and which of the others it keeps (an
    // index keeps the second, an exact colour all three).
    static constexpr auto adopting = [] {
        std::array<quint32, 8> out{};
        for (int type = 0; type < 8; ++type)
            out[size_t(type)] = (type & DefaultFlag)           ? quint32(Kind::defaultColor)
                                : (type & VTERM_COLOR_INDEXED) ? 0x0000ff00u | quint32(Kind::indexed)
                                                               : 0xffffff00u | quint32(Kind::rgb);
        return out;
    }();
    static_assert(offsetof(TerminalColor, red) == 1);
    const auto bytes = std::bit_cast<quint32>(color);
    const quint32 rule = adopting[bytes & 7];
    return std::bit_cast<TerminalColor>((bytes & rule & 0xffffff00u) | (rule & 0xffu));
}

// The screen keeps colours as libvterm gives them, and a cell's characters as libvterm's screen does: a
// cell read is put right (adopted) in place, its colours given our kinds and what follows its last
// character (left from an earlier cell) cleared. The scroll-back keeps its lines as the screen gave them
// and adopts their cells only when they are read: a flood pushes far more lines than are ever read.
static_assert(sizeof(TerminalColor) == sizeof(VTermColor));
static_assert(offsetof(VTermColor, indexed.idx) == offsetof(VTermColor, rgb.red));

void adopt(TerminalCell& cell) {
    if (cell.chars[1] == 0) {
        std::fill(cell.chars.begin() + 2, cell.chars.end(), 0); // a cell of one character, as most are
    } else {
        char32_t keep = ~char32_t(0);
        for (char32_t& c : cell.chars) {
            c &= keep;
            keep &= c != 0 ? ~char32_t(0) : 0;
        }
    }
    cell.foreground = adopted<VTERM_COLOR_DEFAULT_FG>(cell.foreground);
    cell.background = adopted<VTERM_COLOR_DEFAULT_BG>(cell.background);
}

// An empty cell in the default colours, as libvterm gives them.
TerminalCell blankCell(const VTermColor& defaultForeground, const VTermColor& defaultBackground) {
    TerminalCell out{};
    out.foreground = TerminalScreen::keptColor(defaultForeground);
    out.background = TerminalScreen::keptColor(defaultBackground);
    return out;
}

// libvterm reads UTF-8 with leads of up to six bytes.
int utf8Length(unsigned char lead) {
    return lead >= 0xfe   ? 0
           : lead >= 0xfc ? 6
           : lead >= 0xf8 ? 5
           : lead >= 0xf0 ? 4
           : lead >= 0xe0 ? 3
           : lead >= 0xc0 ? 2
                          : 0;
}

// Where the last character starts when it is still unfinished at `size` (`size` when it is not).
qsizetype unfinishedFrom(const char* data, qsizetype size) {
    for (qsizetype back = 1; back <= 6 && back <= size; ++back) {
        const auto c = static_cast<unsigned char>(data[size - back]);
        if ((c & 0xc0) == 0x80) continue;
        return back < utf8Length(c) ? size - back : size;
    }
    return size;
}

// The bytes with the characters a control (DEL among them) or an escape cuts short dropped, and those
// another character cuts short written as the replacement character (as libvterm shows them), so that
// none of them is left unfinished before a control; null when there are none. `following` is the
// byte the next write begins with (a space when nothing waits): a character that what waits cuts short
// is settled too, or libvterm would hold it unfinished over the end of this write.
std::optional<QByteArray> withCutCharactersSettled(const char* data, qsizetype size,
                                                   unsigned char following) {
    std::optional<QByteArray> out;
    qsizetype copied = 0;
    for (qsizetype at = 0; at < size; ++at) {
        at = asciiEnd(data + at, data + size) - data;
        if (at == size) break;
        const int length = utf8Length(static_cast<unsigned char>(data[at]));
        if (length == 0) continue;
        qsizetype end = at + 1;
        while (end < size && end < at + length && (static_cast<unsigned char>(data[end]) & 0xc0) == 0x80)
            ++end;
        const auto next = end < size ? static_cast<unsigned char>(data[end]) : following;
        if (end - at < length && (next < 0x20 || next == 0x7f || next >= 0xc0)) {
            if (!out) out.emplace();
            out->append(data + copied, at - copied);
            if (next >= 0xc0) out->append("\xef\xbf\xbd");
            copied = end;
        }
        at = end - 1;
    }
    if (out) out->append(data + copied, size - copied);
    return out;
}

// Whether the next text libvterm is given after `from` begins with printable ASCII, colour codes before
// it: then it forgets the character before `from` without joining anything to it, and that character
// need not be printed by libvterm.
bool asciiTextFollows(const char* from, const char* end) {
    for (PlainCsi csi = plainCsiAt(from, end); csi.end && csi.final() == 'm'; csi = plainCsiAt(from, end))
        from = csi.end;
    return from < end && *from >= 0x20 && *from < 0x7f;
}

// libvterm holds a wrap pending with its cursor on the last character printed at a row's end, and a
// row of double width ends at half the screen's width. The wrap outlives the row's width (ESC # 5 makes
// it single, a scroll puts another row under the cursor), so the cursor may wait for it there on any row.
bool mayWaitAtHalfRowEnd(int column, int columns) {
    return column >= columns / 2 - 2 && column < columns / 2;
}

// CSI n C, in `out`; its length.
int cursorForward(std::array<char, 16>& out, int count) {
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count > 0);
    int length = 0;
    out[length++] = '\x1b';
    out[length++] = '[';
    while (n > 0)
        out[length++] = digits[--n];
    out[length++] = 'C';
    return length;
}
} // namespace

struct TerminalFeed::Callbacks {
    static int onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user);
    static int onProperty(VTermProp prop, VTermValue* value, void* user);
    static int onBell(void* user);
    static void onPushLine(const TerminalCell* cells, int count, void* user);
    static bool onPopLine(int columns, std::vector<TerminalCell>& cells, void* user);
    static void onOutput(const char* bytes, size_t length, void* user);
    static int onOsc(const char* command, size_t length, void* user);
};

TerminalFeed::TerminalFeed(int rows, int columns)
    : rowCount(std::max(rows, 1)), columnCount(std::max(columns, fewestColumns)) {
    TerminalScreen::Callbacks callbacks;
    callbacks.moveCursor = &Callbacks::onMoveCursor;
    callbacks.property = &Callbacks::onProperty;
    callbacks.bell = &Callbacks::onBell;
    callbacks.pushLine = &Callbacks::onPushLine;
    callbacks.popLine = &Callbacks::onPopLine;
    vt = vterm_new(rowCount, columnCount);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Callbacks::onOutput, this);
    state = vterm_obtain_state(vt);
    static const VTermParserCallbacks unrecognised = [] {
        VTermParserCallbacks fallbacks{};
        fallbacks.osc = &Callbacks::onOsc;
        return fallbacks;
    }();
    vterm_state_set_unrecognised_fallbacks(state, &unrecognised, this);
    screen = std::make_unique<TerminalScreen>(vt, callbacks, this);
    vterm_state_set_bold_highbright(state, 1);
    vterm_state_reset(state, 1);
    screenWrapped.assign(static_cast<size_t>(rowCount), false);
}

TerminalFeed::~TerminalFeed() {
    vterm_free(vt);
}

void TerminalFeed::Callbacks::onOutput(const char* bytes, size_t length, void* user) {
    static_cast<TerminalFeed*>(user)->outgoing.append(bytes, static_cast<qsizetype>(length));
}

// libvterm knows no colour queries. Answered in the order of libvterm's own answers: a program may send a
// device-attributes request after one and take its answer as the sign that no colour answer comes.
int TerminalFeed::Callbacks::onOsc(const char* command, size_t length, void* user) {
    auto* self = static_cast<TerminalFeed*>(user);
    const QByteArrayView body(command, static_cast<qsizetype>(length));
    if (!TerminalColorQuery::isQuery(body)) return 0;
    QByteArray& ends = self->colorQueryEnds;
    const bool bell = !ends.isEmpty() && ends.front() == '\a';
    if (!ends.isEmpty()) ends.remove(0, 1);
    self->outgoing += TerminalColorQuery::answer(body, self->shownColors, bell ? "\a" : "\x1b\\");
    return 1;
}

TerminalFeed::Answers TerminalFeed::write(const char* unlimited, qsizetype unlimitedSize) {
    const QByteArrayView bytes = sequenceGuard.guarded(
        parameterLimit.limited(QByteArrayView(unlimited, unlimitedSize)), rowCount * columnCount);
    const char* dataIn = bytes.data();
    const qsizetype sizeIn = bytes.size();
    const TerminalModeScanner::Findings findings = scanner.scan(dataIn, sizeIn);
    colorQueryEnds = findings.colorQueryEnds; // all of them reach libvterm in this call
    // A string sequence still open at the end waits for its end (libvterm 0.1.4 would lose it), unless it
    // grows beyond any sensible length.
    constexpr qsizetype longestHeld = 1 << 16;
    QByteArray joined;
    const char* data = dataIn;
    qsizetype size = sizeIn;
    if (!heldBack.isEmpty()) {
        joined = heldBack + QByteArray::fromRawData(dataIn, sizeIn);
        heldBack.clear();
        data = joined.constData();
        size = joined.size();
    }
    if (findings.openFrom >= 0 || findings.openBefore) {
        const qsizetype from = findings.openBefore ? 0 : size - sizeIn + findings.openFrom;
        if (size - from <= longestHeld) {
            heldBack = QByteArray(data + from, size - from);
            size = from;
        }
    }
    // libvterm 0.1.4 prints memory it never wrote when a character it holds unfinished at a control, an
    // escape or the end of a write meets bytes that spoil it after that: an unfinished last character
    // waits for its end, and those cut short are settled before libvterm sees them.
    if (heldBack.isEmpty()) {
        const qsizetype last = unfinishedFrom(data, size);
        if (last < size) {
            heldBack = QByteArray(data + last, size - last);
            size = last;
        }
    }
    const auto following = heldBack.isEmpty() ? ' ' : heldBack.front();
    const std::optional<QByteArray> settled =
        withCutCharactersSettled(data, size, static_cast<unsigned char>(following));
    if (settled) {
        data = settled->constData();
        size = settled->size();
    }
    // Fed in pieces that end at line feeds: those may scroll without moving the cursor, so the cursor's
    // place in the whole text is taken afresh after each (see onMoveCursor).
    const char* end = data + size;
    const auto remaining = [end](const char* from) { return static_cast<size_t>(end - from); };
    // Vertical tabs and form feeds are rare: without them the line feeds are found a word at a time.
    const bool onlyLineFeeds =
        !std::memchr(data, '\v', remaining(data)) && !std::memchr(data, '\f', remaining(data));
    const auto nextBreak = [&](const char* from) -> const char* {
        if (onlyLineFeeds) return static_cast<const char*>(std::memchr(from, '\n', remaining(from)));
        for (const char* p = from; p < end; ++p)
            if (*p == '\n' || *p == '\v' || *p == '\f') return p;
        return nullptr;
    };
    const char* piece = data;
    for (const char* p = nextBreak(piece); p; p = nextBreak(piece)) {
        if (!scrollLineHere(piece, p + 1)) {
            endLinesScrolledHere();
            writeVterm(piece, p + 1 - piece);
            resyncCursor();
        }
        piece = p + 1;
    }
    endLinesScrolledHere();
    if (piece < end) writeVterm(piece, end - piece);
    resyncCursor();
    takeScreenDamage();
    // Answers libvterm gives (cursor position, device attributes) go back to the program.
    return {std::exchange(outgoing, {}), findings.schemeQueries};
}

// A line of printable ASCII ended by CR LF on the bottom row of a screen that scrolls whole, written and
// scrolled here as libvterm would: a flood of short lines cost a pass through libvterm's parser and state
// for each line, and now costs what the line changes. libvterm is told only at the end of a run of such
// lines (endLinesScrolledHere), when its cursor goes to the start of the row the scrolls left it on.
bool TerminalFeed::scrollLineHere(const char* from, const char* end) {
    const qsizetype length = end - from - 2;
    if (length < 0 || end[-2] != '\r' || plainAsciiEnd(from, end - 2) != end - 2) return false;
    int column = shown.cursorColumn;
    if (!scrollingHere) {
        if (!screen->regionIsWholeScreen() || !plainText.printsPlainLines()) return false;
        VTermPos cursor{};
        vterm_state_get_cursorpos(state, &cursor);
        if (cursor.row != rowCount - 1 || cursor.col < 0) return false;
        // libvterm moves its rows' line information with a scroll; on plain rows that changes nothing.
        if (screen->anyDoubleSizeRow()) return false;
        column = cursor.col;
        // A character that reached the last column leaves a wrap pending, which libvterm keeps to itself
        // through line feeds, with its cursor on the character (two columns from the end for a wide one),
        // or there at the end of a row that was of double width. A carriage return ends it only by moving
        // the cursor, so not where that is the first column.
        const bool wrapMayWait = column >= columnCount - 2 || mayWaitAtHalfRowEnd(column, columnCount);
        if (wrapMayWait && (length > 0 || column == 0)) return false;
    }
    // Text reaching the last column may wrap, which libvterm keeps to itself.
    if (column + length > columnCount - 1) return false;
    scrollingHere = true;
    if (tap.input) tap.input(QByteArrayView(from, end - from));
    if (length > 0) screen->writePlain(rowCount - 1, column, from, static_cast<int>(length));
    screen->scrollWholeScreenUp();
    shown.cursorColumn = 0;
    return true;
}

void TerminalFeed::endLinesScrolledHere() {
    if (!scrollingHere) return;
    scrollingHere = false;
    plainText.passedPlainLines();
    // The carriage return brings libvterm's cursor where the last line break left it, and ends a wrap
    // it held pending; it has no other effect.
    vterm_input_write(vt, "\r", 1);
    resyncCursor();
}

void TerminalFeed::writeVterm(const char* data, qsizetype size) {
    if (tap.input) tap.input(QByteArrayView(data, size));
    // libvterm spends most of a flood's time on plain text, a glyph at a time: each run of it is written
    // here, and libvterm only moves the cursor over it. It prints the last character itself, which it
    // keeps to join marks that follow, unless more text follows (ASCII, which joins nothing, and after
    // which libvterm keeps a character again); the first after a single shift or after a character left
    // unfinished; and any near the last column, where a wrap may be pending. The moves over runs written
    // here, with the pen codes carried out between them, add up to one, which goes to libvterm with the
    // next bytes it is given: so a run of a single character costs less here than in libvterm, where a
    // move for each run had cost libvterm's parser more than the text it spared.
    constexpr qsizetype shortest = 1;
    std::string& moves = unfedMoves;
    std::array<char, 16> move{};
    int ahead = 0; // columns written here that libvterm's cursor has yet to move over
    const auto input = [&](const char* from, qsizetype count) {
        if (ahead > 0) {
            moves.append(move.data(), static_cast<size_t>(cursorForward(move, ahead)));
            ahead = 0;
        }
        if (penAhead && count > 0 && std::memchr(from, 0x1b, static_cast<size_t>(count))) {
            // A sequence may read libvterm's own pen (a cursor save, a status request) or change a part of
            // it: it is given ours first.
            const QByteArray pen = TerminalPenCodes::settingAll(screen->currentPen());
            moves.append(pen.constData(), static_cast<size_t>(pen.size()));
            penAhead = false;
        }
        if (moves.empty()) {
            if (count > 0) vterm_input_write(vt, from, static_cast<size_t>(count));
        } else {
            if (count > 0) moves.append(from, static_cast<size_t>(count));
            vterm_input_write(vt, moves.data(), moves.size());
            moves.clear();
        }
        // Any sequence may set a scroll region, C1 controls among them (which come as bytes above ASCII).
        if (count > 0 && screen->regionIsWholeScreen() &&
            (std::memchr(from, 0x1b, static_cast<size_t>(count)) ||
             asciiEnd(from, from + count) != from + count))
            screen->forgetRegion();
    };
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt, &rows, &columns);
    VTermColor defaultForeground;
    VTermColor defaultBackground;
    bool defaultsRead = false;
    qsizetype fed = 0;
    for (qsizetype from = 0;;) {
        const TerminalPlainText::Run run = plainText.next(data, size, from, shortest);
        if (run.begin >= size) break;
        from = run.end;
        if (run.penCodes) {
            // Carried out here once libvterm has printed what came before them, unless libvterm must:
            // it also brings a cursor that is off its row back, as after any control sequence.
            if (run.begin > fed) input(data + fed, run.begin - fed);
            fed = run.begin;
            // Not while a row is of double size: a line feed can take the cursor past such a row's end,
            // where the pen handed to libvterm later, a control sequence, would pull it back.
            // Text written here leaves the cursor within its row.
            const bool withinRow = ahead > 0 || cursorWithinRow();
            if (!plainText.screenBoundsCursor() || !withinRow || screen->anyDoubleSizeRow()) continue;
            if (!defaultsRead) vterm_state_get_default_colors(state, &defaultForeground, &defaultBackground);
            defaultsRead = true;
            if (TerminalPenCodes::apply(data + run.begin + 2, data + run.end - 1, screen->currentPen(),
                                        defaultForeground, defaultBackground)) {
                penAhead = true;
                fed = run.end;
            }
            continue;
        }
        qsizetype at = run.begin + (run.firstByLibvterm ? 1 : 0);
        const qsizetype ours = asciiTextFollows(data + run.end, data + size) ? run.end : run.end - 1;
        // A character libvterm printed at a row's end takes no marks from a later write: the one it keeps
        // goes to it with what follows, and so does a run with no more than that.
        if (ours - at < shortest) continue;
        if (at > fed) input(data + fed, at - fed);
        while (ours - at >= shortest) {
            VTermPos cursor{};
            vterm_state_get_cursorpos(state, &cursor);
            cursor.col += ahead;
            if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0 || cursor.col >= columns) break;
            if (screen->isDoubleSize(cursor.row)) break;
            const qsizetype room = columns - 1 - cursor.col;
            const qsizetype count = std::min(ours - at, room);
            const bool wrapMayWait = mayWaitAtHalfRowEnd(cursor.col, columns);
            // A wide character that reached the last column left a wrap pending two columns from the
            // end, with the cursor on it.
            if (count >= shortest && room >= 2 && !wrapMayWait) {
                screen->writePlain(cursor.row, cursor.col, data + at, static_cast<int>(count));
                ahead += static_cast<int>(count);
                at += count;
                continue;
            }
            // Too near the last column: libvterm prints up to it, and one more that wraps. Where a wrap
            // left at a double-width row's end may wait, it prints one character, which takes it or not.
            const qsizetype through = wrapMayWait ? 1 : std::min(ours - at, room + 2);
            feedingText = true;
            input(data + at, through);
            feedingText = false;
            at += through;
        }
        fed = at;
    }
    input(data + fed, size - fed);
}

bool TerminalFeed::cursorWithinRow() const {
    int rows = 0;
    int columns = 0;
    vterm_get_size(vt, &rows, &columns);
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    if (cursor.row < 0 || cursor.row >= rows || cursor.col < 0) return false;
    return cursor.col < (screen->isDoubleWidth(cursor.row) ? columns / 2 : columns);
}

void TerminalFeed::takeScreenDamage() {
    const TerminalScreen::Rows rows = screen->takeDamage();
    TerminalDamage& d = pendingDamage;
    if (rows.first < 0) return;
    d.firstRow = d.firstRow < 0 ? rows.first : std::min(d.firstRow, rows.first);
    d.lastRow = std::max(d.lastRow, rows.last);
}

void TerminalFeed::resyncCursor() {
    VTermPos position;
    vterm_state_get_cursorpos(state, &position);
    shown.cursorRow = position.row;
    shown.cursorColumn = position.col;
    pushedAtCursor = pushedTotal;
}

// Under the new size, the whole screen damaged.
void TerminalFeed::resize(int rows, int columns) {
    if (penAhead) {
        // Our pen goes to libvterm while the cursor is within its row: a narrower screen can leave it beyond
        // a double-width row, and there the sequence would bring it back.
        const QByteArray pen = TerminalPenCodes::settingAll(screen->currentPen());
        vterm_input_write(vt, pen.constData(), static_cast<size_t>(pen.size()));
        penAhead = false;
    }
    if (rows < rowCount) forgetScrollRegion();
    rowCount = rows;
    columnCount = columns;
    screenWrapped.resize(static_cast<size_t>(rows), false);
    vterm_set_size(vt, rows, columns);
    if (tap.resized) tap.resized(rows, columns);
    keepCursorOnScreen();
    takeScreenDamage();
    pendingDamage.firstRow = 0;
    pendingDamage.lastRow = rows - 1;
}

// libvterm keeps a scroll region's top past the rows of a smaller screen and then moves a negative
// length. Like xterm, a resize drops the region; the cursor stays where it was.
void TerminalFeed::forgetScrollRegion() {
    VTermPos cursor{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);
    writeOwnSequence(QByteArrayLiteral("\x1b[r\x1b[") + QByteArray::number(cursor.row + 1) + ';' +
                     QByteArray::number(cursor.col + 1) + 'H');
}

// libvterm moves the cursor up by the lines a smaller screen pushes into the scroll-back, even past the
// top when text lay below it; the next erase then writes through a null cell. It goes to the top row.
void TerminalFeed::keepCursorOnScreen() {
    VTermPos cursor{};
    vterm_state_get_cursorpos(state, &cursor);
    if (cursor.row >= 0 && cursor.col >= 0) return;
    writeOwnSequence(QByteArrayLiteral("\x1b[1;") + QByteArray::number(std::max(cursor.col, 0) + 1) + 'H');
    resyncCursor();
}

// Written between two feeds, where libvterm may be amid a sequence of the program's (its ESC written, a
// character it passed over held back): CAN ends that first, and the guard learns that it ended, unless
// what waits is a string libvterm has not seen begin.
void TerminalFeed::writeOwnSequence(const QByteArray& sequence) {
    const QByteArray cancelled = '\x18' + sequence;
    writeVterm(cancelled.constData(), cancelled.size());
    const bool stringWaits = !heldBack.isEmpty() && static_cast<unsigned char>(heldBack.front()) < 0xc0;
    if (!stringWaits) sequenceGuard.sequenceEnded();
}

// --- contents ---

void TerminalFeed::setScrollbackLimit(int lines) {
    limit = std::max(lines, 0);
    while (static_cast<int>(scrollback.size()) > limit) {
        scrollback.pop_front();
        ++dropped;
    }
}

void TerminalFeed::clearScrollback() {
    dropped += static_cast<long long>(scrollback.size());
    scrollback.clear();
    pendingDamage.scrolled += 1;
}

TerminalFeed::Changes TerminalFeed::takeChanges() {
    return {std::exchange(pendingDamage, {}), std::exchange(titleChangedHere, false),
            std::exchange(bellsHere, 0)};
}

void TerminalFeed::lineCells(int line, std::vector<TerminalCell>& cells) const {
    if (line < 0 || line >= lineCount()) {
        cells.assign(static_cast<size_t>(columnCount), TerminalCell{});
        return;
    }
    if (line < scrollbackLines()) {
        const TerminalLine& stored = scrollback[static_cast<size_t>(line)];
        stored.cellsInto(cells, columnCount);
        for (TerminalCell& cell : cells)
            adopt(cell);
        cells.resize(static_cast<size_t>(columnCount), TerminalCell{});
        return;
    }
    cells.resize(static_cast<size_t>(columnCount)); // every cell is overwritten below
    screen->readRow(line - scrollbackLines(), cells.data());
    for (TerminalCell& cell : cells)
        adopt(cell);
}

TerminalLineText TerminalFeed::lineText(int line) const {
    if (line >= 0 && line < scrollbackLines()) {
        std::vector<TerminalCell> cells;
        scrollback[static_cast<size_t>(line)].cellsInto(cells, std::numeric_limits<int>::max());
        return TerminalLineText::of(cells.data(), static_cast<int>(cells.size()));
    }
    std::vector<TerminalCell> cells;
    lineCells(line, cells);
    return TerminalLineText::of(cells.data(), static_cast<int>(cells.size()));
}

bool TerminalFeed::isWrapped(int line) const {
    if (line < 0 || line >= lineCount() - 1) return false;
    if (line < scrollbackLines()) return scrollback[static_cast<size_t>(line)].wrapped;
    const int row = line - scrollbackLines();
    if (!screenWrapped[static_cast<size_t>(row)]) return false;
    // A row rewritten since it wrapped no longer reaches its last column.
    return reachesLastColumn(row);
}

bool TerminalFeed::reachesLastColumn(int row) const {
    return screen->reachesLastColumn(row);
}

void TerminalDamage::add(const TerminalDamage& other) {
    if (other.firstRow >= 0) {
        firstRow = firstRow < 0 ? other.firstRow : std::min(firstRow, other.firstRow);
        lastRow = std::max(lastRow, other.lastRow);
    }
    scrolled += other.scrolled;
}

// --- libvterm callbacks ---

int TerminalFeed::Callbacks::onMoveCursor(VTermPos pos, VTermPos oldpos, int visible, void* user) {
    auto* self = static_cast<TerminalFeed*>(user);
    // libvterm 0.1.4 does not say which rows wrapped. Text that runs past the last column moves the
    // cursor onto a later row and past its first column in one step, with every row it left full; a line
    // break goes through column 0 (CR) or keeps the column (LF) first.
    const long long oldAbsolute = self->pushedAtCursor + oldpos.row;
    const long long newAbsolute = self->pushedTotal + pos.row;
    const bool lineFeed = !self->feedingText && pos.col == oldpos.col && newAbsolute == oldAbsolute + 1;
    if (newAbsolute > oldAbsolute && pos.col > 0 && !lineFeed && !self->shown.altScreen)
        self->markWrapped(oldAbsolute, newAbsolute);
    self->pushedAtCursor = self->pushedTotal;
    self->shown.cursorRow = pos.row;
    self->shown.cursorColumn = pos.col;
    Q_UNUSED(visible);
    return 1;
}

void TerminalFeed::markWrapped(long long fromAbsolute, long long toAbsolute) {
    std::vector<TerminalLine*> stored;
    std::vector<int> rows;
    for (long long absolute = fromAbsolute; absolute < toAbsolute; ++absolute) {
        const long long row = absolute - pushedTotal;
        if (row >= 0 && row < rowCount) {
            if (!reachesLastColumn(static_cast<int>(row))) return;
            rows.push_back(static_cast<int>(row));
        } else if (row < 0 && -row <= static_cast<long long>(scrollback.size())) {
            TerminalLine& line = scrollback[scrollback.size() - static_cast<size_t>(-row)];
            if (line.size() < columnCount) return;
            stored.push_back(&line);
        }
    }
    for (TerminalLine* line : stored)
        line->wrapped = true;
    for (int row : rows)
        screenWrapped[static_cast<size_t>(row)] = true;
}

int TerminalFeed::Callbacks::onProperty(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<TerminalFeed*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
        self->shown.cursorShown = value->boolean;
        break;
    case VTERM_PROP_CURSORBLINK:
        self->shown.cursorBlinking = value->boolean;
        break;
    case VTERM_PROP_ALTSCREEN:
        self->shown.altScreen = value->boolean;
        break;
    case VTERM_PROP_REVERSE:
        self->shown.reverse = value->boolean;
        break;
    case VTERM_PROP_CURSORSHAPE:
        self->shown.shape = value->number == VTERM_PROP_CURSORSHAPE_UNDERLINE ? TerminalCursorShape::underline
                            : value->number == VTERM_PROP_CURSORSHAPE_BAR_LEFT ? TerminalCursorShape::bar
                                                                               : TerminalCursorShape::block;
        break;
    case VTERM_PROP_MOUSE:
        self->shown.mouse = value->number == VTERM_PROP_MOUSE_CLICK  ? TerminalMouseMode::click
                            : value->number == VTERM_PROP_MOUSE_DRAG ? TerminalMouseMode::drag
                            : value->number == VTERM_PROP_MOUSE_MOVE ? TerminalMouseMode::move
                                                                     : TerminalMouseMode::none;
        break;
    case VTERM_PROP_TITLE: {
        const QString title = QString::fromUtf8(value->string ? value->string : "");
        if (title != self->shown.title) {
            self->shown.title = title;
            self->titleChangedHere = true;
        }
        break;
    }
    default:
        break;
    }
    return 1;
}

int TerminalFeed::Callbacks::onBell(void* user) {
    ++static_cast<TerminalFeed*>(user)->bellsHere;
    return 1;
}

void TerminalFeed::Callbacks::onPushLine(const TerminalCell* cells, int count, void* user) {
    auto* self = static_cast<TerminalFeed*>(user);
    ++self->pushedTotal;
    ++self->pendingDamage.scrolled;
    const bool wrapped = self->screenWrapped.front();
    self->screenWrapped.pop_front();
    self->screenWrapped.push_back(false);
    if (self->limit == 0) {
        ++self->dropped;
        return;
    }
    TerminalLine line;
    if (static_cast<int>(self->scrollback.size()) >= self->limit) {
        line = std::move(self->scrollback.front()); // its storage is reused
        self->scrollback.pop_front();
        ++self->dropped;
    }
    line.assign(cells, count);
    line.wrapped = wrapped;
    self->scrollback.push_back(std::move(line));
    // The next push reuses the oldest line's storage, and the one after it the next line's.
    if (static_cast<int>(self->scrollback.size()) >= self->limit) {
        self->scrollback.front().prefetch();
        if (self->scrollback.size() > 1) __builtin_prefetch(&self->scrollback[1]);
    }
}

bool TerminalFeed::Callbacks::onPopLine(int columns, std::vector<TerminalCell>& cells, void* user) {
    auto* self = static_cast<TerminalFeed*>(user);
    if (self->scrollback.empty()) return false;
    const TerminalLine& line = self->scrollback.back();
    VTermColor foreground;
    VTermColor background;
    vterm_state_get_default_colors(self->state, &foreground, &background);
    foreground.type |= VTERM_COLOR_DEFAULT_FG;
    background.type |= VTERM_COLOR_DEFAULT_BG;
    const TerminalCell blank = blankCell(foreground, background);
    line.cellsInto(cells, columns);
    cells.resize(static_cast<size_t>(columns), blank);
    // A wide character cut by a narrower screen has no right half there: it is left out, as it does not
    // fit.
    if (cells.back().width > 1) cells.back() = blank;
    self->screenWrapped.push_front(line.wrapped);
    self->screenWrapped.pop_back();
    self->scrollback.pop_back();
    --self->pushedTotal;
    return true;
}

} // namespace corvask
