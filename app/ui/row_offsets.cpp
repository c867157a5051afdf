/*
 * Keeps the row heights beside a tree of their partial sums, and each change has to reach both.
 * Node i holds the sum of the i & -i rows that end with row i - 1; node 0 stays 0.
 */
#include "app/ui/row_offsets.h"

#include <algorithm>
#include <bit>

namespace corvask {

void RowOffsets::reset(const std::vector<int>& heights) {
    this->heights = heights;
    const size_t n = heights.size();
    tree.assign(n + 1, 0);
    for (size_t i = 1; i <= n; ++i) {
        tree[i] += heights[i - 1];
        // Passing each finished sum to the next node that covers it builds the tree in linear
        // time.
        const size_t parent = i + (i & -i);
        if (parent <= n) tree[parent] += tree[i];
    }
}

void RowOffsets::setHeight(int row, int height) {
    const qint64 delta = height - heights[size_t(row)];
    if (delta == 0) return;
    heights[size_t(row)] = height;
    // Of 8 rows, a change to row 2 reaches nodes 3, 4 and 8.
    for (size_t i = size_t(row) + 1; i < tree.size(); i += i & -i)
        tree[i] += delta;
}

void RowOffsets::append(int height) {
    if (tree.empty()) tree.push_back(0);
    heights.push_back(height);
    // The new node sums its own row and the nodes it spans below it.
    const size_t node = heights.size();
    const size_t lowest = node & -node;
    qint64 sum = height;
    // Node 4 adds nodes 3 and 2, which cover rows 2 and 0 to 1.
    for (size_t child = node - 1; child > node - lowest; child -= child & -child)
        sum += tree[child];
    tree.push_back(sum);
}

qint64 RowOffsets::offset(int row) const {
    qint64 sum = 0;
    for (size_t i = size_t(std::clamp(row, 0, size())); i > 0; i -= i & -i)
        sum += tree[i];
    return sum;
}

int RowOffsets::rowAt(qint64 y) const {
    if (heights.empty()) return -1;
    if (y < 0) return 0;
    // The largest prefix whose sum stays at or below y: that many rows end before y.
    size_t position = 0;
    qint64 remaining = y;
    for (size_t step = std::bit_floor(tree.size() - 1); step > 0; step >>= 1) {
        const size_t next = position + step;
        if (next < tree.size() && tree[next] <= remaining) {
            position = next;
            remaining -= tree[next];
        }
    }
    // With heights 10, 20 and 30, y = 10 gives row 1, and y = 60 counts 3 rows and is clamped to
    // row 2.
    return std::min(int(position), size() - 1);
}

} // namespace corvask
