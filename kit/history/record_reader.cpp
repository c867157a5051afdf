/*
 * Splits log output into records by counting zero bytes and turns each readable one into a commit.
 * readAll finds where a record ends with recordEnd and hands that stretch to read; a caller that
 * feeds output in pieces must keep what lies past the returned length and put it before the next
 * piece. The reader's two tables live from call to call and are changed without a lock, so one
 * reader must not be used by two threads at once.
 */
#include "kit/history/record_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace corvask {

namespace {

constexpr int fieldCount = 8;

// Author time: whole seconds in practice; any decimal number is accepted. git takes dates far past
// any calendar, which are held at a bound that milliseconds can still count.
std::optional<qint64> readMilliseconds(QByteArrayView field) {
    constexpr double boundSeconds = 1e15;
    if (field.isEmpty()) return std::nullopt;
    const char* begin = field.data();
    const char* end = begin + field.size();
    qint64 seconds = 0;
    auto [stop, error] = std::from_chars(begin, end, seconds);
    // Plain seconds below 2^40 are multiplied exactly. A fraction stops the integer parse early
    // and goes on to the double: 1700000000.5 gives 1700000000500.
    if (error == std::errc() && stop == end && std::abs(seconds) < (qint64(1) << 40)) return seconds * 1000;
    double value = 0;
    auto [doubleStop, doubleError] = std::from_chars(begin, end, value);
    if (doubleError != std::errc() || doubleStop != end || !std::isfinite(value)) return std::nullopt;
    // Clamping comes before the multiplication: 1e15 seconds make 1e18 milliseconds, which still
    // fit in 64 bits.
    return std::llround(std::clamp(value, -boundSeconds, boundSeconds) * 1000);
}

} // namespace

std::optional<Commit> RecordReader::read(QByteArrayView record) {
    if (record.isEmpty()) return std::nullopt;
    qsizetype start = 0;
    // The line feed git prints after a record lands at the start of the next one, and would
    // otherwise become part of its hash.
    while (start < record.size() && record[start] == '\n')
        ++start;
    QByteArrayView fields[fieldCount];
    const char* cursor = record.data() + start;
    const char* end = record.data() + record.size();
    for (int index = 0; index < fieldCount; ++index) {
        const char* ending = static_cast<const char*>(std::memchr(cursor, fieldEnd, size_t(end - cursor)));
        if (!ending && index < fieldCount - 1) return std::nullopt;
        const char* stop = ending ? ending : end;
        fields[index] = QByteArrayView(cursor, stop - cursor);
        // After an unterminated last field this is one past the end, so the check below fires only
        // when bytes remain after the eighth field.
        cursor = stop + 1;
    }
    if (cursor < end) return std::nullopt; // more than eight fields
    const std::optional<qint64> milliseconds = readMilliseconds(fields[4]);
    if (!milliseconds) return std::nullopt;

    Commit commit;
    // The key borrows the record's bytes for the lookup alone. Both tables are first touched here,
    // after the last check that can reject the record.
    const auto awaited =
        awaitedParents.constFind(QByteArray::fromRawData(fields[0].data(), fields[0].size()));
    if (awaited != awaitedParents.cend()) {
        commit.hash = *awaited;
        // The hash is copied out first, as erasing ends the iterator's validity. Dropping the
        // entry keeps the table down to parents still to come.
        awaitedParents.erase(awaited);
    } else {
        commit.hash = QString::fromUtf8(fields[0]);
    }
    if (!fields[1].isEmpty()) {
        const char* parent = fields[1].data();
        const char* parentsEnd = parent + fields[1].size();
        while (parent < parentsEnd) {
            const char* space =
                static_cast<const char*>(std::memchr(parent, ' ', size_t(parentsEnd - parent)));
            const char* stop = space ? space : parentsEnd;
            // An empty stretch, as between two spaces in a row, adds no parent.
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

qsizetype RecordReader::recordEnd(QByteArrayView output, qsizetype from) {
    if (from >= output.size()) return -1;
    const char* cursor = output.data() + from;
    const char* end = output.data() + output.size();
    for (int index = 0; index < fieldCount; ++index) {
        const char* ending = static_cast<const char*>(std::memchr(cursor, fieldEnd, size_t(end - cursor)));
        if (!ending) return -1;
        cursor = ending + 1;
    }
    return cursor - output.data();
}

qsizetype RecordReader::readAll(QByteArrayView output, QList<Commit>& into) {
    qsizetype begin = 0;
    // The start moves on even when read rejects a record, so an unreadable one is left out of the
    // list but counted in the returned length.
    for (qsizetype stop = recordEnd(output, begin); stop >= 0; begin = stop, stop = recordEnd(output, begin))
        if (std::optional<Commit> commit = read(output.sliced(begin, stop - begin)))
            into.append(std::move(*commit));
    return begin;
}

QString RecordReader::shared(QByteArrayView bytes) {
    // Enough for every author of a large project; beyond it texts are simply not shared.
    constexpr qsizetype limit = 10000;
    const auto found = texts.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (found != texts.cend()) return *found;
    QString text = QString::fromUtf8(bytes);
    // Names and addresses share this limit. Once it is reached, stored texts are still found and
    // new ones are decoded each time.
    if (texts.size() < limit) texts.insert(bytes.toByteArray(), text);
    return text;
}

QString RecordReader::parentHash(QByteArrayView bytes) {
    const auto found = awaitedParents.constFind(QByteArray::fromRawData(bytes.data(), bytes.size()));
    if (found != awaitedParents.cend()) return *found;
    QString hash = QString::fromUtf8(bytes);
    // The stored key is a deep copy, since the entry outlives the record's bytes. Siblings naming
    // the same parent before its record arrives share this one string.
    awaitedParents.insert(bytes.toByteArray(), hash);
    return hash;
}

} // namespace corvask
