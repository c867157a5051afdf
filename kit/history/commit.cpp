#include "kit/history/commit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace corvask {

namespace {

constexpr char fieldSeparator = '\x1f';
constexpr char recordSeparator = '\x1e';
constexpr int fieldCount = 8;

std::string_view view(QByteArrayView bytes) {
    return {bytes.data(), size_t(bytes.size())};
}

// Author time: whole seconds in practice; any decimal number is accepted.
std::optional<qint64> readMilliseconds(QByteArrayView field) {
    if (field.isEmpty()) return std::nullopt;
    const char* begin = field.data();
    const char* end = begin + field.size();
    qint64 seconds = 0;
    auto [stop, error] = std::from_chars(begin, end, seconds);
    if (error == std::errc() && stop == end && std::abs(seconds) < (qint64(1) << 40)) return seconds * 1000;
    double value = 0;
    auto [doubleStop, doubleError] = std::from_chars(begin, end, value);
    if (doubleError != std::errc() || doubleStop != end || !std::isfinite(value) || std::abs(value) > 1e15)
        return std::nullopt;
    return std::llround(value * 1000);
}

// Turns record fields into text. Names and addresses repeat from commit to commit, so within one
// output they are decoded once and shared.
class RecordReader {
public:
    std::optional<Commit> read(QByteArrayView record) {
        qsizetype start = 0;
        while (start < record.size() && record[start] == '\n') ++start;
        QByteArrayView fields[fieldCount];
        const char* cursor = record.data() + start;
        const char* end = record.data() + record.size();
        for (int index = 0; index < fieldCount; ++index) {
            const char* separator =
                static_cast<const char*>(std::memchr(cursor, fieldSeparator, size_t(end - cursor)));
            if ((separator != nullptr) != (index < fieldCount - 1)) return std::nullopt;
            const char* fieldEnd = separator ? separator : end;
            fields[index] = QByteArrayView(cursor, fieldEnd - cursor);
            cursor = fieldEnd + 1;
        }
        const std::optional<qint64> milliseconds = readMilliseconds(fields[4]);
        if (!milliseconds) return std::nullopt;

        Commit commit;
        commit.hash = QString::fromUtf8(fields[0]);
        if (!fields[1].isEmpty()) {
            const char* parent = fields[1].data();
            const char* parentsEnd = parent + fields[1].size();
            while (parent < parentsEnd) {
                const char* space = static_cast<const char*>(std::memchr(parent, ' ', size_t(parentsEnd - parent)));
                const char* stop = space ? space : parentsEnd;
                if (stop > parent) commit.parents.append(QString::fromUtf8(parent, stop - parent));
                parent = stop + 1;
            }
        }
        commit.author = shared(fields[2]);
        commit.authorEmail = shared(fields[3]);
        commit.date = QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::UTC);
        if (!fields[5].isEmpty()) commit.refs = CommitRef::parseDecorations(QString::fromUtf8(fields[5]));
        commit.subject = QString::fromUtf8(fields[6]);
        if (!fields[7].isEmpty()) commit.body = QString::fromUtf8(fields[7]).trimmed();
        return commit;
    }

private:
    static constexpr size_t sharedLimit = 10000;
    std::unordered_map<std::string_view, QString> texts;

    QString shared(QByteArrayView bytes) {
        const auto found = texts.find(view(bytes));
        if (found != texts.end()) return found->second;
        QString text = QString::fromUtf8(bytes);
        if (texts.size() < sharedLimit) texts.emplace(view(bytes), text);
        return text;
    }
};

} // namespace

QStringList Commit::logArguments() {
    return {QStringLiteral("log"),
            QStringLiteral("--date-order"),
            QStringLiteral("--decorate=full"),
            QStringLiteral("--decorate-refs-exclude=refs/corvask/"),
            QStringLiteral("--decorate-refs-exclude=refs/stash"),
            QString::fromLatin1(format)};
}

QList<Commit> Commit::parseLog(QByteArrayView output) {
    QList<Commit> commits;
    commits.reserve(std::count(output.begin(), output.end(), recordSeparator) + 1);
    RecordReader reader;
    const char* cursor = output.data();
    const char* end = cursor + output.size();
    while (cursor < end) {
        const char* separator = static_cast<const char*>(std::memchr(cursor, recordSeparator, size_t(end - cursor)));
        const char* stop = separator ? separator : end;
        if (stop > cursor)
            if (std::optional<Commit> commit = reader.read(QByteArrayView(cursor, stop - cursor)))
                commits.append(std::move(*commit));
        cursor = stop + 1;
    }
    return commits;
}

std::optional<Commit> Commit::fromRecord(QByteArrayView record) {
    return RecordReader().read(record);
}

size_t qHash(const Commit& commit, size_t seed) {
    return qHashMulti(seed, commit.hash, commit.parents, commit.author, commit.authorEmail,
                      commit.date.toMSecsSinceEpoch(), commit.subject, commit.body, commit.refs);
}

} // namespace corvask
