#include "kit/history/record_arena.h"

#include "kit/history/record_reader.h"
#include "kit/process/heap_policy.h"

#include <cstring>

namespace corvask {

namespace {

// A buffer has a mapping of its own: only the pages its records fill are resident, and all of them go
// back to the system with it, never left in the heap once the log is read. A pipe's read is far less
// than the room kept beyond the records that fill it.
constexpr qsizetype bufferRoom = HeapPolicy::ownMappingBytes;
constexpr qsizetype bufferBytes = bufferRoom - (1 << 20);

} // namespace

void RecordArena::append(QByteArrayView bytes) {
    if (m_buffers.empty() ||
        (!m_buffers.back().ends.isEmpty() && m_buffers.back().ends.last() >= bufferBytes)) {
        Buffer next;
        next.bytes.reserve(bufferRoom);
        if (!m_buffers.empty()) {
            // The record not ended yet moves on with the rest of it.
            Buffer& full = m_buffers.back();
            next.bytes.append(QByteArrayView(full.bytes).sliced(full.ends.last()));
            full.bytes.truncate(full.ends.last());
            // Only the last buffer stays once its records are all taken.
            if (full.taken == full.ends.size()) m_buffers.pop_back();
        }
        m_buffers.push_back(std::move(next));
    }
    Buffer& buffer = m_buffers.back();
    const qsizetype offset = buffer.bytes.size();
    buffer.bytes.append(bytes);
    const char* begin = buffer.bytes.constData();
    const char* cursor = begin + offset;
    const char* end = begin + buffer.bytes.size();
    while (const char* ending =
               static_cast<const char*>(std::memchr(cursor, RecordReader::fieldEnd, size_t(end - cursor)))) {
        cursor = ending + 1;
        if (++m_fields < RecordReader::fieldCount) continue;
        m_fields = 0;
        buffer.ends.append(cursor - begin);
        ++m_count;
    }
}

QByteArrayView RecordArena::front() const {
    if (m_count == 0) return {};
    // Buffers whose records are all taken are gone, but for the last.
    const Buffer& buffer = m_buffers.front();
    const qsizetype from = buffer.taken ? buffer.ends.at(buffer.taken - 1) : 0;
    return QByteArrayView(buffer.bytes).sliced(from, buffer.ends.at(buffer.taken) - from);
}

QByteArray RecordArena::takeFront(qsizetype count) {
    QByteArray taken;
    while (count > 0 && m_count > 0) {
        Buffer& buffer = m_buffers.front();
        const qsizetype records = std::min(count, buffer.ends.size() - buffer.taken);
        if (records > 0) {
            const qsizetype from = buffer.taken ? buffer.ends.at(buffer.taken - 1) : 0;
            const qsizetype to = buffer.ends.at(buffer.taken + records - 1);
            taken.append(QByteArrayView(buffer.bytes).sliced(from, to - from));
            buffer.taken += records;
            count -= records;
            m_count -= records;
        }
        if (buffer.taken == buffer.ends.size() && m_buffers.size() > 1) m_buffers.pop_front();
    }
    // The last buffer goes too once it is all taken and no record has begun after its last one: what
    // may follow it is the line feed that ends every record, which a reader skips.
    if (m_buffers.size() == 1) {
        const Buffer& last = m_buffers.back();
        const QByteArrayView after =
            QByteArrayView(last.bytes).sliced(last.ends.isEmpty() ? 0 : last.ends.last());
        if (last.taken == last.ends.size() && after.count('\n') == after.size()) m_buffers.clear();
    }
    return taken;
}

} // namespace corvask
