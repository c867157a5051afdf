#include "kit/git/path_order.h"

#include "kit/process/parallel_loop.h"

#include <QCollator>
#include <QHash>

#include <algorithm>
#include <numeric>
#include <optional>
#include <vector>

namespace corvask {

namespace {

QCollator makeCollator() {
    QLocale locale;
    // Qt compares code units in the C locale, without numeric order; the root collation has it.
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English);
    QCollator collator(locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// A collator is not safe to share between threads.
const QCollator& collator() {
    thread_local const QCollator instance = makeCollator();
    return instance;
}

struct Component {
    QStringView text;
    bool isLast;
};

Component componentAt(QStringView path, qsizetype& position) {
    const qsizetype slash = path.indexOf(u'/', position);
    if (slash < 0) {
        const Component component{path.sliced(position), true};
        position = path.size();
        return component;
    }
    const Component component{path.sliced(position, slash - position), false};
    position = slash + 1;
    return component;
}

// A path's component as an index into the distinct components of the paths being sorted.
struct ComponentIndex {
    qsizetype distinct;
    bool isLast;
};

// The same order as areInIncreasingOrder, from keys made beforehand: equal indices are equal texts.
bool keyedBefore(const std::vector<ComponentIndex>& a, const std::vector<ComponentIndex>& b,
                 const std::vector<QStringView>& texts,
                 const std::vector<std::optional<QCollatorSortKey>>& keys) {
    for (size_t i = 0;; ++i) {
        const ComponentIndex& left = a[i];
        const ComponentIndex& right = b[i];
        if (left.isLast != right.isLast) return right.isLast;
        if (left.distinct != right.distinct) {
            const int order = keys[size_t(left.distinct)]->compare(*keys[size_t(right.distinct)]);
            return order != 0 ? order < 0 : texts[size_t(left.distinct)] < texts[size_t(right.distinct)];
        }
        if (left.isLast) return false;
    }
}

} // namespace

QList<qsizetype> PathOrder::sortedPositions(const QList<QStringView>& paths) {
    // Paths share most of their folders, so each distinct component gets its collation key once.
    QHash<QStringView, qsizetype> known;
    std::vector<QStringView> texts;
    std::vector<std::vector<ComponentIndex>> components(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        qsizetype position = 0;
        while (true) {
            const Component component = componentAt(paths[i], position);
            auto found = known.constFind(component.text);
            if (found == known.cend()) {
                found = known.insert(component.text, qsizetype(texts.size()));
                texts.push_back(component.text);
            }
            components[size_t(i)].push_back({*found, component.isLast});
            if (component.isLast) break;
        }
    }
    // Making the keys is most of the work; many of them spread over the cores.
    std::vector<std::optional<QCollatorSortKey>> keys(texts.size());
    const auto makeKey = [&](qsizetype i) {
        keys[size_t(i)] = collator().sortKey(texts[size_t(i)].toString());
    };
    if (texts.size() < 512) {
        for (qsizetype i = 0; i < qsizetype(texts.size()); ++i)
            makeKey(i);
    } else {
        ParallelLoop::run(qsizetype(texts.size()), makeKey);
    }
    QList<qsizetype> positions(paths.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return keyedBefore(components[size_t(a)], components[size_t(b)], texts, keys);
    });
    return positions;
}

// Every component is compared as a folder or a file: a folder sorts before a file even when they
// share their name ("a/b" before "a"), which keeps the order transitive next to folders such as "a0".
bool PathOrder::areInIncreasingOrder(QStringView a, QStringView b) {
    qsizetype positionA = 0, positionB = 0;
    while (true) {
        const Component left = componentAt(a, positionA);
        const Component right = componentAt(b, positionB);
        if (left.isLast != right.isLast) return right.isLast;
        if (left.text != right.text) {
            const int order = collator().compare(left.text, right.text);
            return order != 0 ? order < 0 : left.text < right.text;
        }
        if (left.isLast) return false;
    }
}

} // namespace corvask
