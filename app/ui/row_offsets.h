#pragma once

#include <QtGlobal>
#include <vector>

namespace corvask {

// The heights of a list of rows and the offset of each, kept as a Fenwick tree so that changing one
// height and finding the row at an offset both take logarithmic time, whatever the list's length.
class RowOffsets {
  public:
    void reset(const std::vector<int>& heights);

    int size() const { return int(heights.size()); }
    int height(int row) const { return heights[size_t(row)]; }
    void setHeight(int row, int height);
    // Adds a row at the end, in logarithmic time, so a list can grow as it is built.
    void append(int height);
    // The sum of the heights of the rows before `row`; `size()` gives the total.
    qint64 offset(int row) const;
    qint64 total() const { return offset(size()); }
    // The row whose span holds `y`, clamped to the rows; -1 when there are none.
    int rowAt(qint64 y) const;

  private:
    std::vector<int> heights;
    std::vector<qint64> tree; // 1-based partial sums
};

} // namespace corvask
