#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace corvask::bench {

// A git fast-import stream built piece by piece in one buffer: a million-commit stream must not
// cost a temporary per field. Every commit is a minute later than the one before.
class ImportStream {
  public:
    QByteArray text;

    // Returns the blob's mark.
    int blob(const QByteArray& data);
    // Returns the commit's mark; a parent of 0 is none.
    int commit(const QByteArray& ref, const QByteArray& message, int parent, int mergeParent,
               const QList<QPair<QByteArray, int>>& files);
    // Points `ref` at the object of `mark`.
    void reset(const QByteArray& ref, int mark);
    // An annotated tag refs/tags/`name` of the object of `mark`.
    void tag(const QByteArray& name, int mark, const QByteArray& message);

  private:
    QByteArray nextTime();

    int nextMark = 1;
    qint64 clock = 1600000000;
};

} // namespace corvask::bench
