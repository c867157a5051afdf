/*
 * Builds sample terminal output by making about 1 MiB of numbered, coloured lines once and
 * repeating it up to the wanted size.
 */
#include "bench/terminal_text.h"

namespace corvask::bench {

QByteArray mixedTerminalText(qsizetype size) {
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i) {
        block += "commit " + QByteArray::number(i * 7919, 16) + " \x1b[3" + QByteArray::number(i % 8) +
                 "mauthor\x1b[0m ";
        block +=
            "\x1b[38;5;" + QByteArray::number(i % 256) + "mfile_" + QByteArray::number(i) + ".cpp\x1b[0m ";
        block += "\x1b[1;38;2;" + QByteArray::number(i % 256) + ";100;200m+" + QByteArray::number(i % 97) +
                 "\x1b[0m ";
        block += QByteArray(i % 60, 'x') + '\n';
    }
    QByteArray out;
    while (out.size() < size)
        out += block;
    // Cuts to the exact size, which may fall inside a line or an escape sequence.
    out.truncate(size);
    return out;
}

} // namespace corvask::bench
