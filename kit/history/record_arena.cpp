#include "kit/history/record_arena.h"

#include "kit/history/record_reader.h"

#include <cstring>

namespace corvask {

void RecordArena::append(QByteArrayView bytes) {
    const qsizetype offset = m_bytes.size();
    m_bytes.append(bytes);
    const char* begin = m_bytes.constData();
    const char* cursor = begin + offset;
    const char* end = begin + m_bytes.size();
    while (const char* ending =
               static_cast<const char*>(std::memchr(cursor, RecordReader::fieldEnd, size_t(end - cursor)))) {
        cursor = ending + 1;
        if (++m_fields < RecordReader::fieldCount) continue;
        m_fields = 0;
        m_ends.append(cursor - begin);
    }
}

QByteArrayView RecordArena::front() const {
    if (count() == 0) return {};
    return QByteArrayView(m_bytes).sliced(m_start, m_ends.at(m_taken) - m_start);
}

QByteArray RecordArena::takeFront(qsizetype count) {
    count = std::min(count, this->count());
    if (count <= 0) return {};
    const qsizetype stop = m_ends.at(m_taken + count - 1);
    QByteArray taken = m_bytes.sliced(m_start, stop - m_start);
    m_start = stop;
    m_taken += count;
    // What was taken goes once it is the larger part, so paging through a long log moves each byte
    // only a few times.
    if (m_start > m_bytes.size() / 2) {
        m_bytes.remove(0, m_start);
        m_ends.remove(0, m_taken);
        for (qsizetype& each : m_ends)
            each -= m_start;
        m_start = 0;
        m_taken = 0;
    }
    return taken;
}

void RecordArena::squeeze() {
    m_bytes.squeeze();
    m_ends.squeeze();
}

} // namespace corvask
