/*
 * Stores commits in parallel columns and rebuilds a `Commit` value on each read. An entry holds
 * the starts of its text and parents; their ends are the next entry's starts, so the columns must
 * grow in step and in entry order. Names are shared through an index, and refs are stored for
 * decorated commits alone. Hashes are packed to bytes where that loses nothing and kept as text
 * otherwise. Appending another log copies its columns and shifts its offsets and indices to fit
 * this one.
 */
#include "kit/history/commit_log.h"

#include <array>
#include <cstring>

namespace corvask {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// The value of each lower-case hexadecimal digit below 128; -1 for any other character.
constexpr std::array<qint8, 128> hexValues = [] {
    std::array<qint8, 128> values{};
    // Upper-case digits stay at -1 on purpose: unpacking writes lower case, so a packed "AB" would
    // come back as "ab".
    values.fill(-1);
    for (int digit = 0; digit < 16; ++digit)
        values[size_t(hexDigits[digit])] = qint8(digit);
    return values;
}();

int hexValue(char16_t character) {
    // The bounds test comes first because a UTF-16 unit may lie far beyond the table.
    return character < hexValues.size() ? hexValues[character] : -1;
}

} // namespace

CommitLog::CommitLog(const QList<Commit>& commits) {
    append(commits);
}

Commit CommitLog::at(qsizetype index) const {
    const Entry& entry = m_entries.at(index);
    Commit commit;
    commit.hash = m_hashes.at(index);
    const qsizetype parentsEnd = this->parentsEnd(index);
    commit.parents.reserve(parentsEnd - entry.parents);
    for (qsizetype parent = entry.parents; parent < parentsEnd; ++parent)
        commit.parents.append(m_parents.at(parent));
    commit.author = m_names.at(entry.author);
    commit.authorEmail = m_names.at(entry.email);
    // An entry marked `noTime` keeps the default, invalid date, so a commit without a date reads
    // back as one.
    if (entry.milliseconds != noTime)
        commit.date = QDateTime::fromMSecsSinceEpoch(entry.milliseconds, Qt::UTC);
    commit.subject = QString::fromUtf8(m_text.constData() + entry.text, entry.subject);
    // Offsets count UTF-8 bytes, not characters. With text at 100, a subject of 20 bytes and the
    // next entry's text at 150, the body is bytes 120 to 149.
    const qsizetype bodyStart = entry.text + entry.subject;
    if (const qsizetype bodyEnd = textEnd(index); bodyEnd > bodyStart)
        commit.body = QString::fromUtf8(m_text.constData() + bodyStart, bodyEnd - bodyStart);
    if (entry.refs >= 0) commit.refs = m_refs.at(entry.refs);
    return commit;
}

qsizetype CommitLog::indexOf(const QString& hash, qsizetype from) const {
    return m_hashes.indexOf(hash, from);
}

qsizetype CommitLog::indexOf(const Commit& commit) const {
    // The same hash may be listed more than once with other fields differing, so the search goes
    // on behind each hash that matches without the whole commit being equal.
    for (qsizetype found = indexOf(commit.hash); found >= 0; found = indexOf(commit.hash, found + 1))
        if (at(found) == commit) return found;
    return -1;
}

CommitLog CommitLog::mid(qsizetype position, qsizetype length) const {
    // A negative length means up to the end. The end is worked out before a negative position is
    // raised to 0, so mid(-2, 5) gives the commits 0 to 2.
    const qsizetype end = length < 0 ? size() : std::min(size(), position + length);
    CommitLog part;
    for (qsizetype index = std::max<qsizetype>(position, 0); index < end; ++index)
        part.append(at(index));
    return part;
}

QList<Commit> CommitLog::toList() const {
    QList<Commit> commits;
    commits.reserve(size());
    for (qsizetype index = 0; index < size(); ++index)
        commits.append(at(index));
    return commits;
}

void CommitLog::append(const Commit& commit) {
    Entry entry;
    entry.milliseconds = commit.date.isValid() ? commit.date.toMSecsSinceEpoch() : noTime;
    // The starts are the column sizes before this commit's data is added; reading them later would
    // point past it.
    entry.text = m_text.size();
    entry.parents = m_parents.size();
    const QByteArray subject = commit.subject.toUtf8();
    entry.subject = qint32(subject.size());
    m_text.append(subject);
    m_text.append(commit.body.toUtf8());
    // The commits of one author often come together, their names shared as read.
    const Entry* previous = m_entries.isEmpty() ? nullptr : &m_entries.constLast();
    entry.author = name(commit.author, previous ? previous->author : -1);
    entry.email = name(commit.authorEmail, previous ? previous->email : -1);
    if (!commit.refs.isEmpty()) {
        entry.refs = qint32(m_refs.size());
        m_refs.append(commit.refs);
    }
    m_hashes.append(commit.hash);
    for (const QString& parent : commit.parents)
        m_parents.append(parent);
    // Added last, since `previous` points into this list and growing it may move the entries.
    m_entries.append(entry);
}

void CommitLog::append(const QList<Commit>& commits) {
    if (isEmpty()) m_entries.reserve(commits.size());
    for (const Commit& commit : commits)
        append(commit);
}

void CommitLog::append(const CommitLog& other) {
    if (isEmpty()) {
        *this = other;
        return;
    }
    const qsizetype textBase = m_text.size();
    const qsizetype parentsBase = m_parents.size();
    QList<qint32> names;
    names.reserve(other.m_names.size());
    // Maps each name index of the other log to one here. If this log holds only B and the other
    // holds A, B, the map becomes 1, 0.
    for (const QString& text : other.m_names)
        names.append(name(text));
    for (Entry entry : other.m_entries) {
        // Offsets move by what this log already holds: a text at 40 lands at 540 when 500 bytes
        // precede it. The other log's first entry thereby starts where this log's last one ends,
        // which keeps the derived ends right.
        entry.text += textBase;
        entry.parents += parentsBase;
        entry.author = names.at(entry.author);
        entry.email = names.at(entry.email);
        if (entry.refs >= 0) {
            m_refs.append(other.m_refs.at(entry.refs));
            entry.refs = qint32(m_refs.size() - 1);
        }
        m_entries.append(entry);
    }
    m_text.append(other.m_text);
    m_hashes.append(other.m_hashes);
    m_parents.append(other.m_parents);
}

qsizetype CommitLog::textEnd(qsizetype index) const {
    // The last entry has no successor, so its text runs to the end of the column.
    return index + 1 < m_entries.size() ? m_entries.at(index + 1).text : m_text.size();
}

qsizetype CommitLog::parentsEnd(qsizetype index) const {
    return index + 1 < m_entries.size() ? m_entries.at(index + 1).parents : m_parents.size();
}

qint32 CommitLog::name(const QString& text, qint32 hint) {
    if (hint >= 0) {
        const QString& named = m_names.at(hint);
        // Compares address and length only, which is cheap and succeeds when both strings share
        // one buffer. Equal text in another buffer is still found by the lookup below.
        if (text.constData() == named.constData() && text.size() == named.size()) return hint;
    }
    const auto found = m_nameIndex.constFind(text);
    if (found != m_nameIndex.cend()) return *found;
    // Taken before the append, so it is the new name's own position; list and index must grow
    // together.
    const auto index = qint32(m_names.size());
    m_names.append(text);
    m_nameIndex.insert(text, index);
    return index;
}

bool CommitLog::same(qsizetype index, const CommitLog& other, qsizetype otherIndex) const {
    const Entry& a = m_entries.at(index);
    const Entry& b = other.m_entries.at(otherIndex);
    const qsizetype parents = parentsEnd(index) - a.parents;
    const qsizetype text = textEnd(index) - a.text;
    // Cheap checks come first, and the equal lengths found here bound the comparisons below. The
    // subject length matters by itself: "ab" with body "c" and "a" with body "bc" have the same
    // bytes.
    if (a.milliseconds != b.milliseconds || a.subject != b.subject ||
        text != other.textEnd(otherIndex) - b.text || parents != other.parentsEnd(otherIndex) - b.parents ||
        (a.refs < 0) != (b.refs < 0))
        return false;
    if (!m_hashes.same(index, other.m_hashes, otherIndex)) return false;
    for (qsizetype parent = 0; parent < parents; ++parent)
        if (!m_parents.same(a.parents + parent, other.m_parents, b.parents + parent)) return false;
    if (std::memcmp(m_text.constData() + a.text, other.m_text.constData() + b.text, size_t(text)) != 0)
        return false;
    // Name and ref indices belong to their own log, so the values behind them are compared, not
    // the numbers.
    return m_names.at(a.author) == other.m_names.at(b.author) &&
           m_names.at(a.email) == other.m_names.at(b.email) &&
           (a.refs < 0 || m_refs.at(a.refs) == other.m_refs.at(b.refs));
}

bool operator==(const CommitLog& a, const CommitLog& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype index = 0; index < a.size(); ++index)
        if (!a.same(index, b, index)) return false;
    return true;
}

QString CommitLog::Hashes::at(qsizetype index) const {
    // Texts are looked up first because the bytes stored for such an entry are only filler.
    if (!m_texts.isEmpty())
        if (const auto text = m_texts.constFind(index); text != m_texts.cend()) return *text;
    QString hash(qsizetype(m_width) * 2, Qt::Uninitialized);
    const auto* bytes = reinterpret_cast<const uchar*>(m_bytes.constData()) + index * m_width;
    QChar* out = hash.data();
    // Each byte gives two characters, high half first: 0xa7 becomes "a7". The loop fills the whole
    // string, which was created uninitialized.
    for (int byte = 0; byte < m_width; ++byte) {
        *out++ = QLatin1Char(hexDigits[bytes[byte] >> 4]);
        *out++ = QLatin1Char(hexDigits[bytes[byte] & 0xf]);
    }
    return hash;
}

bool CommitLog::Hashes::pack(const QString& hash, char* bytes) const {
    // The length test keeps the reads below inside the string. On false the buffer may be partly
    // written, so callers use it only on true.
    if (hash.size() != qsizetype(m_width) * 2) return false;
    const QChar* text = hash.constData();
    for (int byte = 0; byte < m_width; ++byte) {
        const int high = hexValue(text[2 * byte].unicode());
        const int low = hexValue(text[2 * byte + 1].unicode());
        if (high < 0 || low < 0) return false;
        // For "a7" this is 10 << 4 | 7, or 167.
        bytes[byte] = char(high << 4 | low);
    }
    return true;
}

void CommitLog::Hashes::append(const QString& hash) {
    // SHA-1 or SHA-256; anything else takes the common width and is kept as text.
    if (m_count == 0) m_width = hash.size() == 64 ? 32 : 20;
    char bytes[maxWidth];
    if (pack(hash, bytes)) {
        m_bytes.append(bytes, m_width);
    } else {
        // The filler keeps every entry at index * width, so later hashes are still found by
        // multiplication.
        m_bytes.append(m_width, '\0');
        m_texts.insert(m_count, hash);
    }
    ++m_count;
}

void CommitLog::Hashes::append(const Hashes& other) {
    if (m_count == 0) {
        *this = other;
        return;
    }
    // Bytes of another width can't be joined to these, so each hash goes through its text form; a
    // 64-digit hash added at width 20 is kept as text.
    if (other.m_width != m_width) {
        for (qsizetype index = 0; index < other.m_count; ++index)
            append(other.at(index));
        return;
    }
    m_bytes.append(other.m_bytes);
    // Text keys are positions and shift by the count before the append: with 3 hashes held, key 1
    // becomes 4. The count must therefore be raised afterwards.
    for (auto text = other.m_texts.cbegin(); text != other.m_texts.cend(); ++text)
        m_texts.insert(m_count + text.key(), text.value());
    m_count += other.m_count;
}

qsizetype CommitLog::Hashes::indexOf(const QString& hash, qsizetype from) const {
    from = std::max<qsizetype>(from, 0);
    if (char bytes[maxWidth]; pack(hash, bytes)) {
        const char* start = m_bytes.constData();
        // Filler bytes are not a hash, so a position kept as text is no match even when its bytes
        // agree.
        for (qsizetype index = from; index < m_count; ++index)
            if (std::memcmp(start + index * m_width, bytes, size_t(m_width)) == 0 && !m_texts.contains(index))
                return index;
        return -1;
    }
    // A hash that can't be packed can only be among the texts. Their table has no order, so all
    // are visited and the smallest position from `from` on wins.
    qsizetype found = -1;
    for (auto text = m_texts.cbegin(); text != m_texts.cend(); ++text)
        if (text.key() >= from && (found < 0 || text.key() < found) && text.value() == hash)
            found = text.key();
    return found;
}

bool CommitLog::Hashes::same(qsizetype index, const Hashes& other, qsizetype otherIndex) const {
    // Bytes alone decide only when the widths agree and neither side holds texts; otherwise filler
    // could pass for a hash, so the text forms are compared.
    if (m_width != other.m_width || !m_texts.isEmpty() || !other.m_texts.isEmpty())
        return at(index) == other.at(otherIndex);
    return std::memcmp(m_bytes.constData() + index * m_width,
                       other.m_bytes.constData() + otherIndex * m_width, size_t(m_width)) == 0;
}

} // namespace corvask
