#include "app/terminal/terminal_line.h"

#include <algorithm>

namespace corvask {

TerminalLineText TerminalLineText::of(const TerminalCell* cells, int count) {
    TerminalLineText out;
    int last = count;
    while (last > 0 && (cells[last - 1].chars[0] == 0 || cells[last - 1].chars[0] == ' '))
        --last;
    out.text.reserve(last);
    for (int column = 0; column < last; ++column) {
        const TerminalCell& cell = cells[column];
        if (cell.chars[0] == TerminalCell::wideContinuation) continue; // right half of a wide character
        if (cell.chars[0] == 0) {
            out.text.append(QLatin1Char(' '));
            out.columns.push_back(column);
            continue;
        }
        for (const char32_t code : cell.chars) {
            if (code == 0) break;
            out.text.append(QString::fromUcs4(&code, 1));
            out.columns.push_back(column);
            if (code > 0xffff) out.columns.push_back(column);
        }
    }
    out.columns.push_back(last);
    return out;
}

int TerminalLineText::offsetOf(int column) const {
    const auto found = std::lower_bound(columns.begin(), columns.end() - 1, column);
    return static_cast<int>(found - columns.begin());
}

} // namespace corvask
