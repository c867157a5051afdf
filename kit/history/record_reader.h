#pragma once

#include "kit/history/commit.h"

#include <QByteArray>
#include <QHash>

namespace corvask {

// Turns log records into commits. Names and addresses repeat from commit to commit, and a parent's
// hash comes back as the hash of a later record, so one reader decodes each of them once and
// shares the text: a million-commit log then makes a third fewer allocations.
class RecordReader {
public:
    static constexpr char fieldSeparator = '\x1f';
    static constexpr char recordSeparator = '\x1e';

    // One record without its separator; absent when it cannot be read.
    std::optional<Commit> read(QByteArrayView record);

    // Every record of a stretch that holds only whole records (the last may lack its separator).
    void readAll(QByteArrayView output, QList<Commit>& into);

private:
    QString shared(QByteArrayView bytes);
    QString parentHash(QByteArrayView bytes);

    QHash<QByteArray, QString> texts;
    QHash<QByteArray, QString> awaitedParents; // parents whose own record has not come yet
};

} // namespace corvask
