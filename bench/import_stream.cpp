/*
 * Writes git fast-import commands one after another into a single buffer that the caller feeds to
 * git. Blobs and commits draw their marks from one counter, while commits and annotated tags draw
 * their dates from one clock. A command may only name marks defined before it, so blobs come
 * before the commit that lists them, and parents before children.
 */
#include "bench/import_stream.h"

namespace corvask::bench {

QByteArray ImportStream::nextTime() {
    // The step comes before the read, so the first date is 1600000060.
    clock += 60;
    return QByteArray::number(clock) + " +0000\n";
}

int ImportStream::blob(const QByteArray& data) {
    const int mark = nextMark++;
    text.append("blob\nmark :").append(QByteArray::number(mark)).append("\ndata ");
    text.append(QByteArray::number(data.size())).append('\n').append(data).append('\n');
    return mark;
}

int ImportStream::commit(const QByteArray& ref, const QByteArray& message, int parent, int mergeParent,
                         const QList<QPair<QByteArray, int>>& files) {
    const int mark = nextMark++;
    // Taken once for both lines below: a second call would move the clock and set author and
    // committer a minute apart.
    const QByteArray when = nextTime();
    text.append("commit ").append(ref).append("\nmark :").append(QByteArray::number(mark)).append('\n');
    text.append("author Bench Author <bench@example.com> ").append(when);
    text.append("committer Bench Author <bench@example.com> ").append(when);
    text.append("data ").append(QByteArray::number(message.size())).append('\n').append(message).append('\n');
    // Marks start at 1, which leaves 0 free to mean no parent.
    if (parent) text.append("from :").append(QByteArray::number(parent)).append('\n');
    if (mergeParent) text.append("merge :").append(QByteArray::number(mergeParent)).append('\n');
    for (const auto& [path, blobMark] : files)
        text.append("M 100644 :").append(QByteArray::number(blobMark)).append(' ').append(path).append('\n');
    text.append('\n');
    return mark;
}

void ImportStream::reset(const QByteArray& ref, int mark) {
    text.append("reset ").append(ref).append("\nfrom :").append(QByteArray::number(mark)).append("\n\n");
}

void ImportStream::tag(const QByteArray& name, int mark, const QByteArray& message) {
    text.append("tag ").append(name).append("\nfrom :").append(QByteArray::number(mark)).append('\n');
    text.append("tagger Bench Author <bench@example.com> ").append(nextTime());
    text.append("data ").append(QByteArray::number(message.size())).append('\n').append(message).append('\n');
}

} // namespace corvask::bench
