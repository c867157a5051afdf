/*
 * Reads how far a stopped rebase has come from git's state files, parsing the two counts strictly.
 * Without either count the whole answer is absent, while a missing stopped commit only leaves that
 * field empty.
 */
#include "kit/history/rebase_progress.h"

#include "kit/history/rebase_state.h"

namespace corvask {

std::optional<qint64> RebaseProgress::decimal(const QString& text) {
    const qsizetype digitsStart = text.startsWith(u'+') || text.startsWith(u'-') ? 1 : 0;
    if (text.size() == digitsStart) return std::nullopt;
    // toLongLong would also accept white space around the number, so the characters are checked
    // first; it then still rejects overflow, such as 9223372036854775808.
    for (qsizetype i = digitsStart; i < text.size(); ++i)
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

std::optional<RebaseProgress> RebaseProgress::fromStateFolder(const QString& folder) {
    const auto number = [&](const char* name) -> std::optional<qint64> {
        const std::optional<QString> text = readStateFile(QString::fromLatin1(name), folder);
        return text ? decimal(*text) : std::nullopt;
    };
    const std::optional<qint64> step = number("msgnum");
    if (!step) return std::nullopt;
    const std::optional<qint64> total = number("end");
    if (!total) return std::nullopt;
    return RebaseProgress{*step, *total, readStateFile(QStringLiteral("stopped-sha"), folder)};
}

} // namespace corvask
