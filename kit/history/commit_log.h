#pragma once

#include "kit/history/commit.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <compare>
#include <iterator>
#include <limits>
#include <optional>

namespace corvask {

// A log held compactly, for the long lists a history shows: hashes and parents as their bytes, names
// once each, and subjects and bodies in one UTF-8 text, so a commit costs about its own text rather
// than a handful of objects. Readers get each commit as a `Commit` value when they need it.
class CommitLog {
  public:
    CommitLog() = default;
    CommitLog(const QList<Commit>& commits); // NOLINT: a list of commits is a log

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    Commit at(qsizetype index) const;
    Commit operator[](qsizetype index) const { return at(index); }
    Commit first() const { return at(0); }
    Commit last() const { return at(size() - 1); }
    // The hash alone, without reading the rest of the commit.
    QString hash(qsizetype index) const { return m_hashes.at(index); }
    // The first commit at or after `from` with this hash; -1 when none is listed.
    qsizetype indexOf(const QString& hash, qsizetype from = 0) const;
    // The first commit equal to this one in every field; -1 when none is.
    qsizetype indexOf(const Commit& commit) const;
    CommitLog mid(qsizetype position, qsizetype length = -1) const;
    QList<Commit> toList() const;

    void append(const Commit& commit);
    void append(const QList<Commit>& commits);
    void append(const CommitLog& other);

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = Commit;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = Commit;

        const_iterator() = default;
        Commit operator*() const { return log->at(index); }
        Commit operator[](qsizetype offset) const { return log->at(index + offset); }
        const_iterator& operator++() { return ++index, *this; }
        const_iterator operator++(int) { return {log, index++}; }
        const_iterator& operator--() { return --index, *this; }
        const_iterator operator--(int) { return {log, index--}; }
        const_iterator& operator+=(qsizetype offset) { return index += offset, *this; }
        const_iterator& operator-=(qsizetype offset) { return index -= offset, *this; }
        friend const_iterator operator+(const_iterator it, qsizetype offset) { return it += offset; }
        friend const_iterator operator+(qsizetype offset, const_iterator it) { return it += offset; }
        friend const_iterator operator-(const_iterator it, qsizetype offset) { return it -= offset; }
        friend qsizetype operator-(const const_iterator& a, const const_iterator& b) {
            return a.index - b.index;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.index == b.index;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.index <=> b.index;
        }

      private:
        friend class CommitLog;
        const_iterator(const CommitLog* log, qsizetype index) : log(log), index(index) {}
        const CommitLog* log = nullptr;
        qsizetype index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    friend bool operator==(const CommitLog& a, const CommitLog& b);

  private:
    // Hashes as their bytes, all of one width (that of the first one). A text that is not a hash of
    // that width in lower-case hexadecimal is kept as it is, its bytes left zero.
    class Hashes {
      public:
        qsizetype size() const { return m_count; }
        QString at(qsizetype index) const;
        void append(const QString& hash);
        void append(const Hashes& other);
        // The first hash at or after `from` equal to this one; -1 when none is.
        qsizetype indexOf(const QString& hash, qsizetype from) const;
        bool same(qsizetype index, const Hashes& other, qsizetype otherIndex) const;

      private:
        static constexpr int maxWidth = 32;
        // Writes the hash's bytes at the width; false when it is not such a hash.
        bool pack(const QString& hash, char* bytes) const;

        int m_width = 0; // bytes of each hash; set by the first one appended
        qsizetype m_count = 0;
        QByteArray m_bytes;
        QHash<qsizetype, QString> m_texts;
    };

    // One commit's place in the columns below.
    struct Entry {
        qint64 milliseconds = 0; // author time; `noTime` for a date that is not valid
        qsizetype text = 0;      // the subject's start in `m_text`; the body runs on to the next one's
        qsizetype parents = 0;   // the first parent in `m_parents`; they run on to the next one's
        qint32 subject = 0;      // the subject's length in bytes
        qint32 author = 0;       // in `m_names`
        qint32 email = 0;
        qint32 refs = -1; // in `m_refs`; -1 for none
    };
    static constexpr qint64 noTime = std::numeric_limits<qint64>::min();

    qsizetype textEnd(qsizetype index) const;
    qsizetype parentsEnd(qsizetype index) const;
    // The name's index, added when new; `hint` is one to try first.
    qint32 name(const QString& text, qint32 hint = -1);
    bool same(qsizetype index, const CommitLog& other, qsizetype otherIndex) const;

    QList<Entry> m_entries;
    Hashes m_hashes;
    Hashes m_parents;
    QByteArray m_text;
    QStringList m_names;
    QHash<QString, qint32> m_nameIndex;
    QList<QList<CommitRef>> m_refs;
};

} // namespace corvask
