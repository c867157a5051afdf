#pragma once

#include <QByteArray>
#include <QList>
#include <deque>

namespace corvask {

// Log records as git printed them, in large buffers with where each record ends, until they are read
// into commits: a log read ahead costs the bytes of its records, not an object per commit, and a
// buffer goes as soon as its records are taken. A record is RecordReader's: eight fields,
// each ended by a zero byte.
class RecordArena {
  public:
    // Appends output; a record begun in one piece is ended by a later one.
    void append(QByteArrayView bytes);
    // Whole records held.
    qsizetype count() const { return m_count; }
    // The first whole record held; empty when none is.
    QByteArrayView front() const;
    // The first `count` whole records (all of them when fewer are held), no longer held.
    QByteArray takeFront(qsizetype count);

  private:
    // Whole records, then, in the last buffer only, the start of one not ended yet. A buffer is not
    // grown past its first size, so none holds twice the room its records need.
    struct Buffer {
        QByteArray bytes;
        QList<qsizetype> ends; // just after each whole record's last field
        qsizetype taken = 0;   // records taken from the front
    };
    std::deque<Buffer> m_buffers;
    qsizetype m_count = 0;
    int m_fields = 0; // fields ended in the record after the last whole one
};

} // namespace corvask
