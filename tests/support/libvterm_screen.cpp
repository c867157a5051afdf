/*
 * Runs a second libvterm beside a TerminalEmulator and compares the two. The emulator's parser tap
 * feeds it bytes and sizes; libvterm calls pushLine() when a row leaves the top of the screen and
 * popLine() when it wants one back, and these keep the scroll-back. line() turns stored or
 * on-screen cells into TerminalCells, and screenDifference() checks line count, cells and cursor
 * in that order. Line numbers start at the oldest scroll-back line and run on through the screen's
 * rows.
 */
#include "libvterm_screen.h"

#include <vterm.h>

#include <algorithm>

namespace corvask::testing {

namespace {

TerminalColor colorOf(const VTermColor& color, bool foreground) {
    TerminalColor out;
    // Tested first, because libvterm keeps the default mark as a flag beside the colour's kind: a
    // default colour also carries an indexed or RGB value, which must not be reported.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color)) return out;
    if (VTERM_COLOR_IS_INDEXED(&color)) {
        out.kind = TerminalColor::Kind::indexed;
        // For an indexed colour, red carries the palette number.
        out.red = color.indexed.idx;
        return out;
    }
    out.kind = TerminalColor::Kind::rgb;
    out.red = color.rgb.red;
    out.green = color.rgb.green;
    out.blue = color.rgb.blue;
    return out;
}

// libvterm leaves whatever a cell held before in the marks of a wide character's right half; nothing
// reads them, and ours keeps none.
TerminalCell cellOf(const VTermScreenCell& from) {
    TerminalCell out;
    // The characters end at the first zero. In a wide character's right half only the first entry
    // counts, so the copy stops right after that marker.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && from.chars[i]; ++i) {
        out.chars[size_t(i)] = from.chars[i];
        if (from.chars[0] == TerminalCell::wideContinuation) break;
    }
    out.width = static_cast<quint8>(from.width);
    out.attributes.bold = from.attrs.bold;
    out.attributes.underline = from.attrs.underline;
    out.attributes.italic = from.attrs.italic;
    out.attributes.blink = from.attrs.blink;
    out.attributes.reverse = from.attrs.reverse;
    out.attributes.strike = from.attrs.strike;
    out.attributes.font = from.attrs.font;
    out.attributes.doubleWidthLine = from.attrs.dwl;
    out.attributes.doubleHeightLine = from.attrs.dhl;
    out.foreground = colorOf(from.fg, true);
    out.background = colorOf(from.bg, false);
    return out;
}

// Spells out a cell for a failure message, with its code points in hexadecimal: a plain "A" one
// column wide begins "[41] w1".
QString described(const TerminalCell& cell) {
    QStringList chars;
    for (char32_t c : cell.chars)
        if (c) chars << QString::number(uint(c), 16);
    const auto color = [](const TerminalColor& c) {
        return QStringLiteral("%1/%2,%3,%4").arg(int(c.kind)).arg(c.red).arg(c.green).arg(c.blue);
    };
    const auto& a = cell.attributes;
    return QStringLiteral("[%1] w%2 b%3u%4i%5k%6r%7s%8f%9 dw%10dh%11 fg%12 bg%13")
        .arg(chars.join(QLatin1Char(' ')))
        .arg(cell.width)
        .arg(a.bold)
        .arg(a.underline)
        .arg(a.italic)
        .arg(a.blink)
        .arg(a.reverse)
        .arg(a.strike)
        .arg(a.font)
        .arg(a.doubleWidthLine)
        .arg(a.doubleHeightLine)
        .arg(color(cell.foreground), color(cell.background));
}

} // namespace

LibvtermScreen::LibvtermScreen(TerminalEmulator& followed)
    : rows(followed.rows()), columns(followed.columns()), limit(followed.scrollbackLimit()) {
    // Static because libvterm keeps the pointer to this table. The slots go by position: six
    // unused ones come before the two for the scroll-back.
    static const VTermScreenCallbacks callbacks = {
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        &LibvtermScreen::pushLine,
        &LibvtermScreen::popLine,
    };
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCREEN);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_state_set_bold_highbright(vterm_obtain_state(vt), 1);
    vterm_screen_reset(screen, 1);
    // The tap captures this object, so the emulator may only use it while this object lives. Bytes
    // parsed before this point are not replayed, so following has to begin before any output.
    TerminalEmulator::ParserTap tap;
    tap.input = [this](QByteArrayView bytes) { vterm_input_write(vt, bytes.data(), size_t(bytes.size())); };
    tap.resized = [this](int rowsNow, int columnsNow) {
        rows = rowsNow;
        columns = columnsNow;
        // May itself call pushLine() or popLine(), as a change of height moves rows between screen
        // and scroll-back.
        vterm_set_size(vt, rows, columns);
    };
    followed.setParserTap(std::move(tap));
}

LibvtermScreen::~LibvtermScreen() {
    vterm_free(vt);
}

// As the emulator keeps the lines it is given: without their empty cells at the end, up to its limit.
int LibvtermScreen::pushLine(int columns, const VTermScreenCell* cells, void* user) {
    auto* self = static_cast<LibvtermScreen*>(user);
    if (self->limit == 0) return 1;
    // Only characters count here: "ab" in an 80-column row is stored as 2 cells, while a written
    // space has a code point and stays. Empty cells at the end are dropped even when they have a
    // background colour.
    int used = columns;
    while (used > 0 && cells[used - 1].chars[0] == 0)
        --used;
    // Drops the oldest line before adding one, so the scroll-back never grows past the limit.
    if (static_cast<int>(self->scrollback.size()) >= self->limit) self->scrollback.pop_front();
    self->scrollback.emplace_back(cells, cells + used);
    return 1;
}

// As the emulator gives them back: padded with blanks, and a wide character at the last column left out.
int LibvtermScreen::popLine(int columns, VTermScreenCell* cells, void* user) {
    auto* self = static_cast<LibvtermScreen*>(user);
    // Returning 0 tells libvterm that there is no line to give back.
    if (self->scrollback.empty()) return 0;
    const std::vector<VTermScreenCell>& line = self->scrollback.back();
    VTermScreenCell blank{};
    blank.width = 1;
    vterm_state_get_default_colors(vterm_obtain_state(self->vt), &blank.fg, &blank.bg);
    // These flags make colorOf() see the padding as default-coloured instead of as a concrete
    // colour.
    blank.fg.type |= VTERM_COLOR_DEFAULT_FG;
    blank.bg.type |= VTERM_COLOR_DEFAULT_BG;
    // A stored line of 5 cells asked for at 80 columns gives 5 cells and 75 blanks; asked for at 3
    // columns it gives 3, and the other 2 are lost with the pop below.
    const int kept = std::min(columns, static_cast<int>(line.size()));
    std::copy(line.begin(), line.begin() + kept, cells);
    std::fill(cells + kept, cells + columns, blank);
    // Its right half would lie outside the row.
    if (cells[columns - 1].width > 1) cells[columns - 1] = blank;
    // Only after the copy, as `line` refers to this element.
    self->scrollback.pop_back();
    return 1;
}

int LibvtermScreen::lineCount() const {
    return static_cast<int>(scrollback.size()) + rows;
}

// With 100 stored lines, index 99 is the newest of them and index 103 is row 3 of the screen.
std::vector<TerminalCell> LibvtermScreen::line(int index) const {
    std::vector<TerminalCell> out;
    const int stored = static_cast<int>(scrollback.size());
    if (index < stored) {
        const std::vector<VTermScreenCell>& cells = scrollback[size_t(index)];
        // A line stored at a greater width is cut to the present one; a shorter line is filled up
        // with default cells below.
        for (int column = 0; column < std::min(columns, static_cast<int>(cells.size())); ++column)
            out.push_back(cellOf(cells[size_t(column)]));
        out.resize(size_t(columns), TerminalCell{});
        return out;
    }
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{index - stored, column}, &cell);
        out.push_back(cellOf(cell));
    }
    return out;
}

TerminalPosition LibvtermScreen::cursor() const {
    VTermPos at{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
    return {static_cast<int>(scrollback.size()) + at.row, at.col};
}

QString screenDifference(const TerminalEmulator& ours, const LibvtermScreen& reference) {
    const auto held = ours.hold();
    // Equal counts let the loop below use one index for both sides.
    if (ours.lineCount() != reference.lineCount())
        return QStringLiteral("lines: ours %1, libvterm %2").arg(ours.lineCount()).arg(reference.lineCount());
    std::vector<TerminalCell> cells;
    for (int line = 0; line < ours.lineCount(); ++line) {
        ours.lineCells(line, cells);
        const std::vector<TerminalCell> expected = reference.line(line);
        // The reference sets the width; a column that ours lacks counts as a difference and is
        // shown as "none".
        for (size_t column = 0; column < expected.size(); ++column)
            if (column >= cells.size() || !(cells[column] == expected[column]))
                return QStringLiteral("line %1 column %2: ours %3, libvterm %4")
                    .arg(line)
                    .arg(column)
                    .arg(column < cells.size() ? described(cells[column]) : QStringLiteral("none"),
                         described(expected[column]));
    }
    if (ours.cursor() != reference.cursor())
        return QStringLiteral("cursor: ours %1,%2, libvterm %3,%4")
            .arg(ours.cursor().line)
            .arg(ours.cursor().column)
            .arg(reference.cursor().line)
            .arg(reference.cursor().column);
    return {};
}

} // namespace corvask::testing
