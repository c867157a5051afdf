#pragma once

#include <QByteArray>
#include <QList>

namespace corvask {

// Log records as git printed them, in one buffer with where each of them ends, until they are read into
// commits: a log read ahead costs the bytes of its records, not an object per commit. A record is
// RecordReader's: eight fields, each ended by a zero byte.
class RecordArena {
  public:
    // Appends output; a record begun in one piece is ended by a later one.
    void append(QByteArrayView bytes);
    // Whole records held.
    qsizetype count() const { return m_ends.size() - m_taken; }
    // The first whole record held; empty when none is.
    QByteArrayView front() const;
    // The first `count` whole records (all of them when fewer are held), no longer held.
    QByteArray takeFront(qsizetype count);
    // Gives back the room a log that has ended no longer needs.
    void squeeze();

  private:
    QByteArray m_bytes;
    qsizetype m_start = 0;   // the bytes before it are taken
    QList<qsizetype> m_ends; // just after each whole record's last field
    qsizetype m_taken = 0;   // records taken from the front of m_ends
    int m_fields = 0;        // fields ended in the record after the last whole one
};

} // namespace corvask
