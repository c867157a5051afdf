#pragma once

#include <QList>
#include <QString>

namespace corvask {

// The one order of file lists: folders before the files beside them, names compared the way a file
// browser does (case-insensitive, digit runs by value, the user's locale).
namespace PathOrder {

// True when path a sorts before path b ("/"-separated, relative). A strict weak order.
bool areInIncreasingOrder(QStringView a, QStringView b);

// The positions of `paths` in that order, with each path's collation keys made once: a long list
// sorts many times faster than by comparing pairs. Equal paths keep their places.
QList<qsizetype> sortedPositions(const QList<QStringView>& paths);

// Sorts items by the path that `pathOf` gives for each.
template <typename Item, typename PathOf> void sort(QList<Item>& items, PathOf pathOf) {
    QList<QStringView> paths;
    paths.reserve(items.size());
    for (const Item& item : items)
        paths.append(pathOf(item));
    const QList<qsizetype> positions = sortedPositions(paths);
    QList<Item> sorted;
    sorted.reserve(items.size());
    for (const qsizetype position : positions)
        sorted.append(std::move(items[position]));
    items = std::move(sorted);
}

} // namespace PathOrder

} // namespace corvask
