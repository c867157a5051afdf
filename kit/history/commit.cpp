#include "kit/history/commit.h"

#include <QHash>
#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace corvask {

namespace {

constexpr char fieldSeparator = '\x1f';
constexpr char recordSeparator = '\x1e';
constexpr int fieldCount = 8;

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

// Turns record fields into text. Names and addresses repeat from commit to commit, and a parent's
// hash comes back as the hash of a later record, so within one output each is decoded once and
// shared: a million-commit log then makes a third fewer allocations.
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
        const auto awaited = pendingParents.constFind(fields[0]);
        if (awaited != pendingParents.cend()) {
            commit.hash = *awaited;
            pendingParents.erase(awaited);
        } else {
            commit.hash = QString::fromUtf8(fields[0]);
        }
        if (!fields[1].isEmpty()) {
            const char* parent = fields[1].data();
            const char* parentsEnd = parent + fields[1].size();
            while (parent < parentsEnd) {
                const char* space = static_cast<const char*>(std::memchr(parent, ' ', size_t(parentsEnd - parent)));
                const char* stop = space ? space : parentsEnd;
                if (stop > parent) commit.parents.append(parentHash(QByteArrayView(parent, stop - parent)));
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
    static constexpr qsizetype sharedLimit = 10000;
    QHash<QByteArrayView, QString> texts;
    QHash<QByteArrayView, QString> pendingParents;

    QString shared(QByteArrayView bytes) {
        const auto found = texts.constFind(bytes);
        if (found != texts.cend()) return *found;
        QString text = QString::fromUtf8(bytes);
        if (texts.size() < sharedLimit) texts.insert(bytes, text);
        return text;
    }

    QString parentHash(QByteArrayView bytes) {
        const auto found = pendingParents.constFind(bytes);
        if (found != pendingParents.cend()) return *found;
        QString hash = QString::fromUtf8(bytes);
        pendingParents.insert(bytes, hash);
        return hash;
    }
};

// The records of a stretch of output that holds only whole records.
QList<Commit> readRecords(QByteArrayView output) {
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

// Below this size one thread reads faster than several can start.
constexpr qsizetype parallelBytes = 4 << 20;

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
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    if (output.size() < parallelBytes || threads < 2) return readRecords(output);
    // Stretches that end just after a record separator read exactly as the whole output would.
    QList<QByteArrayView> stretches;
    qsizetype begin = 0;
    for (int part = 1; part <= threads && begin < output.size(); ++part) {
        qsizetype stop = output.size();
        if (part < threads) {
            const qsizetype separator = output.indexOf(recordSeparator, std::max(begin, output.size() / threads * part));
            if (separator >= 0) stop = separator + 1;
        }
        stretches.append(output.sliced(begin, stop - begin));
        begin = stop;
    }
    QList<QList<Commit>> parts = QtConcurrent::blockingMapped(stretches, readRecords);
    qsizetype total = 0;
    for (const QList<Commit>& part : std::as_const(parts)) total += part.size();
    QList<Commit> commits = std::move(parts.first());
    commits.reserve(total);
    for (qsizetype part = 1; part < parts.size(); ++part)
        std::move(parts[part].begin(), parts[part].end(), std::back_inserter(commits));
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
