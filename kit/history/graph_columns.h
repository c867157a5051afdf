#pragma once

#include <QList>

#include <initializer_list>
#include <iterator>

namespace corvask {

class GraphColumns;
size_t qHash(const GraphColumns& columns, size_t seed = 0);

// Columns of a graph row, in ascending order. Rows next to each other differ in a few columns, so a
// set changed from another shares the rest with it: a row then costs what changed in it, not the
// width of the graph. Columns below 64 are held without an allocation.
class GraphColumns {
  public:
    GraphColumns() = default;
    GraphColumns(const QList<int>& columns); // NOLINT: a list of columns is one
    GraphColumns(std::initializer_list<int> columns);
    GraphColumns(const GraphColumns& other);
    GraphColumns(GraphColumns&& other) noexcept;
    GraphColumns& operator=(const GraphColumns& other);
    GraphColumns& operator=(GraphColumns&& other) noexcept;
    ~GraphColumns();

    bool isEmpty() const { return count == 0; }
    qsizetype size() const { return count; }
    bool contains(int column) const;
    // The lowest column at or after `column`; -1 when there is none.
    int next(int column) const;
    QList<int> toList() const;

    void insert(int column);
    void remove(int column);

    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = int;
        using difference_type = qsizetype;
        using pointer = const int*;
        using reference = int;

        const_iterator() = default;
        int operator*() const { return column; }
        const_iterator& operator++() {
            column = columns->next(column + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.column == b.column;
        }

      private:
        friend class GraphColumns;
        const_iterator(const GraphColumns* columns, int column) : columns(columns), column(column) {}
        const GraphColumns* columns = nullptr;
        int column = -1;
    };
    const_iterator begin() const { return {this, next(0)}; }
    const_iterator end() const { return {this, -1}; }

    friend bool operator==(const GraphColumns& a, const GraphColumns& b);
    friend size_t qHash(const GraphColumns& columns, size_t seed);

  private:
    struct Node;

    // Bits of the 64 columns from 64 × `index` on.
    quint64 word(int index) const;
    int words() const;
    // The word holding `column`, copied out of any node another set still shares.
    quint64& ownWord(int column);

    Node* root = nullptr; // absent: every column is below 64 and in `low`
    quint64 low = 0;
    int levels = 0; // levels of branches above the leaves
    int count = 0;
};

} // namespace corvask

Q_DECLARE_TYPEINFO(corvask::GraphColumns, Q_RELOCATABLE_TYPE);
