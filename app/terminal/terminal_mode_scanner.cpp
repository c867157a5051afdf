#include "app/terminal/terminal_mode_scanner.h"

#include "app/terminal/terminal_number.h"
#include "app/terminal/terminal_text_scan.h"

#include <cstring>

namespace corvask {

TerminalModeScanner::Findings TerminalModeScanner::scan(const char* data, qsizetype size) {
    Findings findings;
    const char* end = data + size;
    const char* p = data;
    qsizetype sequenceStart = -1; // of the escape or string open now; -1: it began in an earlier chunk
    while (p < end) {
        if (state == State::ground) {
            p = static_cast<const char*>(std::memchr(p, 0x1b, static_cast<size_t>(end - p)));
            if (!p) break;
            // No private mode's: nothing in it concerns the scanner.
            if (const PlainCsi csi = plainCsiAt(p, end); csi.end) {
                p = csi.end;
                continue;
            }
            state = State::escape;
            sequenceStart = p - data;
            ++p;
            continue;
        }
        if (state == State::otherCsi) {
            // Nothing but its end (or an escape) matters in a sequence that is not a private mode's.
            while (p < end && *p != 0x1b && !(*p >= 0x40 && *p <= 0x7e))
                ++p;
            if (p == end) break;
        }
        const char c = *p++;
        if (state == State::string) {
            if (c == '\a' || c == 0x18 || c == 0x1a) {
                if (c == '\a') finishString(c, findings);
                state = State::ground; // BEL ends it, CAN and SUB cancel it
            } else if (c == 0x1b) {
                state = State::stringEscape;
            } else if (osc && bodyLength < qsizetype(body.size())) {
                body[size_t(bodyLength++)] = c;
            }
            continue;
        }
        if (state == State::stringEscape) {
            if (c == '\\') {
                finishString(c, findings);
                state = State::ground;
                continue;
            }
            // Any other escape sequence ends the string and begins itself.
            state = State::escape;
            sequenceStart = p - 2 - data;
            --p;
            continue;
        }
        if (c == 0x1b) {
            state = State::escape;
            sequenceStart = p - 1 - data;
            continue;
        }
        switch (state) {
        case State::escape:
            if (c == '[') {
                state = State::csiStart;
            } else if (c == ']' || c == 'P') {
                state = State::string; // OSC and DCS, until BEL or ST: libvterm 0.1.4 knows no other string
                osc = c == ']';
                bodyLength = 0;
            } else {
                if (c == 'c') schemeReports = false; // full reset
                state = State::ground;
            }
            break;
        case State::csiStart:
            if (c == '?') {
                count = 1;
                parameters[0] = 0;
                state = State::privateParameters;
            } else {
                state = (c >= 0x40 && c <= 0x7e) ? State::ground : State::otherCsi;
            }
            break;
        case State::privateParameters:
            if (c >= '0' && c <= '9') {
                int& value = parameters[count - 1];
                value = TerminalNumber::withDigit(value, c - '0');
            } else if (c == ';') {
                if (count < 8) parameters[count++] = 0;
            } else if (c >= 0x40 && c <= 0x7e) {
                finishPrivate(c, findings);
                state = State::ground;
            } else if (c < 0x20 || c > 0x3f) {
                state = (c >= 0x20 && c <= 0x2f) ? State::otherCsi : State::ground;
            }
            break;
        case State::otherCsi:
            if (c >= 0x40 && c <= 0x7e) state = State::ground;
            break;
        case State::ground:
        case State::string:
        case State::stringEscape:
            break;
        }
    }
    if (state == State::escape || state == State::string || state == State::stringEscape) {
        findings.openFrom = sequenceStart;
        findings.openBefore = sequenceStart < 0;
    }
    return findings;
}

void TerminalModeScanner::finishString(char terminator, Findings& findings) {
    // A body longer than any query's is kept cut short, and is no query.
    if (osc && TerminalColorQuery::isQuery(QByteArrayView(body.data(), bodyLength)))
        findings.colorQueryEnds += terminator;
}

void TerminalModeScanner::finishPrivate(char final, Findings& findings) {
    for (int i = 0; i < count; ++i) {
        const int value = parameters[i];
        if (final == 'n' && value == 996) ++findings.schemeQueries;
        if ((final == 'h' || final == 'l') && value == 2031) schemeReports = final == 'h';
    }
}

} // namespace corvask
