#include "kit/history/commit.h"

#include "kit/history/record_reader.h"

#include <QThreadPool>
#include <QtConcurrent>

#include <algorithm>

namespace corvask {

namespace {

// The records of a stretch of output that holds only whole records.
QList<Commit> readRecords(QByteArrayView output) {
    QList<Commit> commits;
    commits.reserve(
        std::count(output.begin(), output.end(), RecordReader::fieldEnd) / RecordReader::fieldCount + 1);
    RecordReader().readAll(output, commits);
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
    // Stretches that end just after a record read exactly as the whole output would. Only counting
    // fields from the start tells where a record ends.
    QList<QByteArrayView> stretches;
    qsizetype begin = 0;
    qsizetype stop = 0;
    for (int part = 1; part < threads && stop >= 0; ++part) {
        const qsizetype target = output.size() / threads * part;
        while (stop >= 0 && stop < target)
            stop = RecordReader::recordEnd(output, stop);
        if (stop < 0) break;
        stretches.append(output.sliced(begin, stop - begin));
        begin = stop;
    }
    stretches.append(output.sliced(begin));
    QList<QList<Commit>> parts = QtConcurrent::blockingMapped(stretches, readRecords);
    qsizetype total = 0;
    for (const QList<Commit>& part : std::as_const(parts))
        total += part.size();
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
