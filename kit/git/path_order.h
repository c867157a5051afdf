#pragma once

#include <QCollatorSortKey>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace corvask {

// The one order of file lists: folders before the files beside them, names compared the way a file
// browser does (case-insensitive, digit runs by value, the user's locale).
namespace PathOrder {

// True when path a sorts before path b ("/"-separated, relative). A strict weak order.
bool areInIncreasingOrder(QStringView a, QStringView b);

// The collation keys of names, kept from one sort to the next by a caller that sorts much the same
// paths again and again, as a window does its changes on every refresh: only names new since are
// keyed. Safe to share between threads.
class KeptKeys {
  public:
    KeptKeys() = default;
    KeptKeys(const KeptKeys&) = delete;
    KeptKeys& operator=(const KeptKeys&) = delete;

    // The key of each name: a kept one, or one made now and kept. Names no longer asked for are let
    // go in time.
    std::vector<QCollatorSortKey> keysOf(const std::vector<QStringView>& names);

  private:
    QMutex m_mutex;
    QStringList m_names;
    QHash<QStringView, QCollatorSortKey> m_keys; // by a kept name
};

// The positions of `paths` in that order, with each path's collation keys made once (or taken from
// `kept`): a long list sorts many times faster than by comparing pairs. Equal paths keep their places.
QList<qsizetype> sortedPositions(const QList<QStringView>& paths, KeptKeys* kept = nullptr);

// Starts the pool's threads and readies each one's collator, without waiting: a caller that is about
// to wait for a long read (a status) lets the first sort after it skip both.
void prepare();

// Sorts items, in place, by the path that `pathOf` gives for each.
template <typename Item, typename PathOf>
void sort(QList<Item>& items, PathOf pathOf, KeptKeys* kept = nullptr) {
    QList<QStringView> paths;
    paths.reserve(items.size());
    for (const Item& item : items)
        paths.append(pathOf(item));
    const QList<qsizetype> positions = sortedPositions(paths, kept);
    // Each cycle of the permutation is followed once: no second list of items is made.
    std::vector<bool> placed(size_t(items.size()));
    Item* const slots = items.data();
    for (qsizetype start = 0; start < items.size(); ++start) {
        if (placed[size_t(start)] || positions[start] == start) continue;
        Item moving = std::move(slots[start]);
        qsizetype slot = start;
        for (qsizetype from = positions[slot]; from != start; slot = from, from = positions[slot]) {
            slots[slot] = std::move(slots[from]);
            placed[size_t(slot)] = true;
        }
        slots[slot] = std::move(moving);
        placed[size_t(slot)] = true;
    }
}

} // namespace PathOrder

} // namespace corvask
