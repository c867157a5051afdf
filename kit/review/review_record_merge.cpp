/*
 * Merges three states of a review record without keeping anything between calls. The function at
 * the end hands each collection to a helper for its shape: a keyed map, a list with ids, or a map
 * of collections per worktree. Each helper returns one side whole when the other equals the base,
 * and otherwise walks the keys of both sides. The map and list helpers put every key to one shared
 * chooser, which calls the passed-in function only when both sides hold differing values that also
 * differ from the base.
 */
#include "kit/review/review_record_merge.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvask {

namespace {

// Two states of an entry are one when the file would hold them alike: it keeps dates in whole seconds,
// so what was read back from it equals what was written.
QDateTime asStored(const QDateTime& date) {
    // An invalid date passes through as it is, since going through seconds could make it a real
    // one. 12:00:00.700 becomes 12:00:00.
    return date.isValid() ? QDateTime::fromSecsSinceEpoch(date.toSecsSinceEpoch(), Qt::UTC) : date;
}

bool same(const ReviewNote& one, const ReviewNote& other) {
    ReviewNote a = one, b = other;
    a.createdAt = asStored(a.createdAt), a.updatedAt = asStored(a.updatedAt);
    b.createdAt = asStored(b.createdAt), b.updatedAt = asStored(b.updatedAt);
    return a == b;
}

bool same(const DiscardRecord& one, const DiscardRecord& other) {
    DiscardRecord a = one, b = other;
    a.date = asStored(a.date), b.date = asStored(b.date);
    return a == b;
}

// The defaulted == of Round compares every field, so a further date field would have to be cut to
// seconds here too, or a round read back could look changed.
bool same(const Round& one, const Round& other) {
    Round a = one, b = other;
    a.date = asStored(a.date), b.date = asStored(b.date);
    return a == b;
}

template <typename T> bool same(const T& one, const T& other) {
    return one == other;
}

// Two absent values are equal, an absent and a present one are not. The overloads with dates must
// stay declared above this template: the inner call would not find them further down and would
// compare fractions of a second.
template <typename T> bool same(const std::optional<T>& one, const std::optional<T>& other) {
    return one.has_value() == other.has_value() && (!one || same(*one, *other));
}

// One entry's choice; absence is a state like any other. Where this instance's state is the file's,
// it is kept as this instance holds it.
template <typename T, typename BothChanged>
std::optional<T> choose(const std::optional<T>& base, const std::optional<T>& mine,
                        const std::optional<T>& theirs, BothChanged bothChanged) {
    if (same(theirs, base) || same(theirs, mine)) return mine;
    if (same(mine, base)) return theirs;
    // Both sides differ from the base and from each other here, so a missing one means the base
    // had the entry and that side deleted it. An entry added on one side only has already returned
    // above.
    if (!mine || !theirs) return std::nullopt;
    return bothChanged(*mine, *theirs);
}

template <typename T> T keepMine(const T& mine, const T&) {
    return mine;
}

// Keeps a missing key apart from a key that holds a default value, which the map's own value()
// would not.
template <typename Key, typename Value>
std::optional<Value> entry(const QMap<Key, Value>& map, const Key& key) {
    const auto found = map.constFind(key);
    if (found == map.cend()) return std::nullopt;
    return *found;
}

template <typename Key, typename Value, typename BothChanged>
QMap<Key, Value> mergeMap(const QMap<Key, Value>& base, const QMap<Key, Value>& mine,
                          const QMap<Key, Value>& theirs, BothChanged bothChanged) {
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    QMap<Key, Value> merged;
    for (const QMap<Key, Value>* side : {&mine, &theirs}) {
        for (auto it = side->cbegin(); it != side->cend(); ++it) {
            // A key held by both sides always yields a value, so finding it in the result is
            // enough to know it was handled. A key only in the base was deleted on both sides and
            // is never visited.
            if (merged.contains(it.key())) continue;
            const std::optional<Value> chosen =
                choose(entry(base, it.key()), entry(mine, it.key()), entry(theirs, it.key()), bothChanged);
            if (chosen) merged.insert(it.key(), *chosen);
        }
    }
    return merged;
}

// A map of worktrees, each entry a collection merged by its own keys; an empty collection is none.
template <typename Inner, typename MergeInner>
QMap<QString, Inner> mergePerWorktree(const QMap<QString, Inner>& base, const QMap<QString, Inner>& mine,
                                      const QMap<QString, Inner>& theirs, MergeInner mergeInner) {
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    QMap<QString, Inner> merged;
    for (const QMap<QString, Inner>* side : {&mine, &theirs}) {
        for (auto it = side->cbegin(); it != side->cend(); ++it) {
            if (merged.contains(it.key())) continue;
            // A missing worktree counts as an empty collection. With rounds 1 to 3 in the base,
            // none in mine and 1 to 4 in theirs, the cleared rounds stay away and only the new
            // round 4 remains.
            Inner joined = mergeInner(base.value(it.key()), mine.value(it.key()), theirs.value(it.key()));
            if (!joined.isEmpty()) merged.insert(it.key(), std::move(joined));
        }
    }
    return merged;
}

// The index points into the list, which must outlive it and stay unchanged meanwhile.
template <typename Item> QHash<QUuid, const Item*> byId(const QList<Item>& items) {
    QHash<QUuid, const Item*> index;
    index.reserve(items.size());
    // The first of one id is the one the model finds.
    for (const Item& item : items)
        if (!index.contains(item.id)) index.insert(item.id, &item);
    return index;
}

template <typename Item> std::optional<Item> found(const QHash<QUuid, const Item*>& index, const QUuid& id) {
    const Item* item = index.value(id);
    return item ? std::optional<Item>(*item) : std::nullopt;
}

template <typename Item, typename BothChanged>
QList<Item> mergeById(const QList<Item>& base, const QList<Item>& mine, const QList<Item>& theirs,
                      BothChanged bothChanged) {
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    const QHash<QUuid, const Item*> inBase = byId(base), inMine = byId(mine), inTheirs = byId(theirs);
    QList<Item> merged;
    QSet<QUuid> done;
    const auto takeIn = [&](const QUuid& id) {
        // An id found on both sides, or twice in one list, is taken once, at its first place.
        if (done.contains(id)) return;
        done.insert(id);
        const std::optional<Item> chosen =
            choose(found(inBase, id), found(inMine, id), found(inTheirs, id), bothChanged);
        if (chosen) merged.append(*chosen);
    };
    for (const Item& item : mine)
        takeIn(item.id);
    for (const Item& item : theirs)
        takeIn(item.id);
    return merged;
}

QMap<qint64, Round> byNumber(const QList<Round>& rounds) {
    QMap<qint64, Round> numbered;
    for (const Round& round : rounds)
        if (!numbered.contains(round.number)) numbered.insert(round.number, round);
    return numbered;
}

QList<Round> mergeRounds(const QList<Round>& base, const QList<Round>& mine, const QList<Round>& theirs) {
    if (mine == base) return theirs;
    if (theirs == base) return mine;
    // The map sorts by number, so the joined rounds come out ascending. If both sides recorded a
    // round 4, mine is kept and theirs is dropped.
    return mergeMap(byNumber(base), byNumber(mine), byNumber(theirs), &keepMine<Round>).values();
}

QMap<QString, QString> mergeMarks(const QMap<QString, QString>& base, const QMap<QString, QString>& mine,
                                  const QMap<QString, QString>& theirs) {
    return mergeMap(base, mine, theirs, &keepMine<QString>);
}

ReviewNote laterNote(const ReviewNote& mine, const ReviewNote& theirs) {
    return theirs.updatedAt > mine.updatedAt ? theirs : mine;
}

// Used only when both sides moved: from 3, mine at 5 and theirs at 7 give 7. A change on one side
// alone stands, even to a lower number.
qint64 higher(qint64 mine, qint64 theirs) {
    return std::max(mine, theirs);
}

} // namespace

ReviewRecord ReviewRecordMerge::merge(const ReviewRecord& base, const ReviewRecord& mine,
                                      const ReviewRecord& theirs) {
    // These comparisons are exact. Records that differ only in fractions of a second go on to the
    // merge by entry, which treats such dates as equal.
    if (theirs == base) return mine;
    if (mine == base) return theirs;
    ReviewRecord merged;
    merged.viewed = mergePerWorktree(base.viewed, mine.viewed, theirs.viewed, &mergeMarks);
    merged.notes = mergeById(base.notes, mine.notes, theirs.notes, &laterNote);
    merged.rounds = mergePerWorktree(base.rounds, mine.rounds, theirs.rounds, &mergeRounds);
    merged.discards = mergeById(base.discards, mine.discards, theirs.discards, &keepMine<DiscardRecord>);
    merged.scopes = mergeMap(base.scopes, mine.scopes, theirs.scopes, &keepMine<DiffScope>);
    merged.bases = mergeMap(base.bases, mine.bases, theirs.bases, &keepMine<QString>);
    merged.lastWorktree =
        choose(base.lastWorktree, mine.lastWorktree, theirs.lastWorktree, &keepMine<QString>);
    // Stays unset when neither side has it; otherwise a side without it counts as an empty map.
    if (mine.readRounds || theirs.readRounds) {
        const QMap<QString, qint64> none;
        merged.readRounds = mergeMap(base.readRounds.value_or(none), mine.readRounds.value_or(none),
                                     theirs.readRounds.value_or(none), &higher);
    }
    return merged;
}

} // namespace corvask
