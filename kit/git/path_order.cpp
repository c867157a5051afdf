#include "kit/git/path_order.h"

#include "kit/process/parallel_loop.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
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

// A component with its collation key, for sorting many paths.
struct KeyedComponent {
    QCollatorSortKey key;
    QStringView text;
    bool isLast;
};

std::vector<KeyedComponent> keyedComponents(QStringView path) {
    std::vector<KeyedComponent> components;
    qsizetype position = 0;
    while (true) {
        const Component component = componentAt(path, position);
        components.push_back(
            {collator().sortKey(component.text.toString()), component.text, component.isLast});
        if (component.isLast) return components;
    }
}

// The same order as areInIncreasingOrder, from keys made beforehand.
bool keyedBefore(const std::vector<KeyedComponent>& a, const std::vector<KeyedComponent>& b) {
    for (size_t i = 0;; ++i) {
        const KeyedComponent& left = a[i];
        const KeyedComponent& right = b[i];
        if (left.isLast != right.isLast) return right.isLast;
        if (left.text != right.text) {
            const int order = left.key.compare(right.key);
            return order != 0 ? order < 0 : left.text < right.text;
        }
        if (left.isLast) return false;
    }
}

} // namespace

QList<qsizetype> PathOrder::sortedPositions(const QList<QStringView>& paths) {
    // Making the keys is most of the work; a long list spreads it over the cores.
    std::vector<std::vector<KeyedComponent>> keys(size_t(paths.size()));
    const auto makeKeys = [&](qsizetype i) { keys[size_t(i)] = keyedComponents(paths[i]); };
    if (paths.size() < 512) {
        for (qsizetype i = 0; i < paths.size(); ++i)
            makeKeys(i);
    } else {
        ParallelLoop::run(paths.size(), makeKeys);
    }
    QList<qsizetype> positions(paths.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&keys](qsizetype a, qsizetype b) {
        return keyedBefore(keys[size_t(a)], keys[size_t(b)]);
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
