#include "app/terminal/terminal_color_query.h"

#include "app/terminal/terminal_number.h"

#include <QList>

#include <optional>

namespace corvask {

namespace {

quint32 paletteColor(const TerminalColorQuery::Colors& colors, int index) {
    return index < 16 ? colors.ansi[static_cast<size_t>(index)] : xtermExtendedColor(index);
}

quint32 dynamicColor(const TerminalColorQuery::Colors& colors, int code) {
    return code == 10 ? colors.foreground : code == 11 ? colors.background : colors.cursor;
}

// Calls `asked` with what each answer begins with ("11", "4;1") and the colour it names, in the order
// asked; false, having called nothing, unless the whole body is a query.
template <typename Asked>
bool eachAsked(QByteArrayView body, const TerminalColorQuery::Colors& colors, Asked asked) {
    if (body.size() > TerminalColorQuery::longestBody) return false;
    const QList<QByteArray> items = QByteArray::fromRawData(body.data(), body.size()).split(';');
    const std::optional<int> code = TerminalNumber::read(items.front());
    if (!code || items.size() < 2) return false;
    const qsizetype count = items.size() - 1;
    if (*code == 10 || *code == 11 || *code == 12) {
        // Each further "?" asks for the next of the three, as in xterm.
        if (*code + count - 1 > 12) return false;
        for (qsizetype i = 1; i <= count; ++i)
            if (items[i] != "?") return false;
        for (qsizetype i = 0; i < count; ++i)
            asked(QByteArray::number(*code + i), dynamicColor(colors, static_cast<int>(*code + i)));
        return true;
    }
    if (*code != 4 || count % 2 != 0) return false;
    for (qsizetype i = 1; i < items.size(); i += 2) {
        const std::optional<int> index = TerminalNumber::read(items[i]);
        if (!index || *index > 255 || items[i + 1] != "?") return false;
    }
    for (qsizetype i = 1; i < items.size(); i += 2)
        asked("4;" + items[i], paletteColor(colors, *TerminalNumber::read(items[i])));
    return true;
}

// xterm's form: four hex digits a channel.
QByteArray rgbSpec(quint32 rgb) {
    QByteArray out("rgb:");
    for (int shift = 16; shift >= 0; shift -= 8) {
        const quint32 channel = (rgb >> shift & 0xff) * 0x101;
        out += QByteArray::number(channel, 16).rightJustified(4, '0');
        if (shift > 0) out += '/';
    }
    return out;
}

} // namespace

bool TerminalColorQuery::isQuery(QByteArrayView body) {
    return eachAsked(body, Colors{}, [](const QByteArray&, quint32) {});
}

QByteArray TerminalColorQuery::answer(QByteArrayView body, const Colors& colors, QByteArrayView terminator) {
    QByteArray out;
    eachAsked(body, colors, [&](const QByteArray& prefix, quint32 rgb) {
        out += "\x1b]" + prefix + ';' + rgbSpec(rgb) + terminator.toByteArray();
    });
    return out;
}

} // namespace corvask
