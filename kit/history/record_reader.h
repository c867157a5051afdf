#pragma once

#include "kit/history/commit.h"

#include <QByteArray>
#include <QHash>

namespace corvask {

// Turns log records into commits. Names and addresses repeat from commit to commit, and a parent's
// hash comes back as the hash of a later record, so one reader decodes each of them once and
// shares the text: a million-commit log then makes a third fewer allocations.
//
// A record is eight fields, each ended by a zero byte. Messages and names may hold any other
// character, so no text of a commit can end a field or a record early.
class RecordReader {
  public:
    static constexpr char fieldEnd = '\0';
    static constexpr int fieldCount = 8;

    // One record, its last field ended by a zero byte or by the end of the view; absent when it
    // cannot be read.
    std::optional<Commit> read(QByteArrayView record);

    // Every whole record of the output; returns the length of the stretch they fill, after which
    // at most the start of one record is left.
    qsizetype readAll(QByteArrayView output, QList<Commit>& into);

    // Where the record starting at `from` ends (just after its last field); -1 when it is not whole.
    static qsizetype recordEnd(QByteArrayView output, qsizetype from);

  private:
    QString shared(QByteArrayView bytes);
    QString parentHash(QByteArrayView bytes);

    QHash<QByteArray, QString> texts;
    QHash<QByteArray, QString> awaitedParents; // parents whose own record has not come yet
};

} // namespace corvask
