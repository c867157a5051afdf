#include "app/terminal/terminal_parameter_limit.h"

#include "app/terminal/terminal_text_scan.h"

#include <cstring>

namespace corvask {

QByteArrayView TerminalParameterLimit::limited(QByteArrayView data) {
    const char* begin = data.data();
    const char* end = begin + data.size();
    bool copying = false;
    for (const char* p = begin; p < end; ++p) {
        if (state == State::ground) {
            const char* escape = static_cast<const char*>(std::memchr(p, 0x1b, static_cast<size_t>(end - p)));
            const char* upTo = escape ? escape + 1 : end;
            if (copying) rewritten.append(p, upTo - p);
            if (!escape) break;
            // A sequence within the limit, whole, as colour codes nearly all are.
            const PlainCsi csi = plainCsiAt(escape, end);
            if (csi.end && csi.separators < mostArguments) {
                if (copying) rewritten.append(escape + 1, csi.end - escape - 1);
                p = csi.end - 1;
                continue;
            }
            state = State::escape;
            p = escape;
            continue;
        }
        if (state == State::parameters && separators < mostArguments) {
            // Parameters within the limit pass as they are.
            const char* run = p;
            int seen = separators;
            for (; run < end && *run >= 0x30 && *run <= 0x3f; ++run) {
                const bool separator = *run == ';' || *run == ':';
                if (separator && seen + 1 >= mostArguments) break;
                seen += separator ? 1 : 0;
            }
            if (run > p) {
                separators = seen;
                if (copying) rewritten.append(p, run - p);
                p = run - 1;
                continue;
            }
        }
        // The states follow libvterm's parser, so that what is counted here is what it counts.
        const auto c = static_cast<unsigned char>(*p);
        bool keep = true;
        if (c == 0x00 || c == 0x7f) {
            // NUL and DEL are ignored anywhere, even amid the parameters
        } else if (c == 0x1b) {
            state = State::escape;
        } else if (c == 0x18 || c == 0x1a) {
            state = State::ground; // CAN and SUB cancel the sequence
        } else if (c < 0x20) {
            // other C0 controls run inside a sequence
        } else if (state == State::escape) {
            if (c == '[') {
                state = State::parameters; // even after intermediates
                separators = 0;
            } else if (c >= 0x30 && c < 0x7f) {
                state = State::ground;
            } // intermediates, and bytes above ASCII, which libvterm passes over, keep it open
        } else if (state == State::parameters && c >= 0x30 && c <= 0x3f) {
            if (c == ';' || c == ':') ++separators;
            keep = separators < mostArguments;
        } else if (c >= 0x20 && c <= 0x2f) {
            state = State::intermediates; // parameters after these end the sequence
        } else {
            state = State::ground;
        }
        if (!keep && !copying) {
            copying = true;
            rewritten = QByteArray(begin, p - begin);
        } else if (keep && copying) {
            rewritten.append(c);
        }
    }
    if (!copying) return data;
    return rewritten;
}

} // namespace corvask
