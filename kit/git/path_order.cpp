#include "kit/git/path_order.h"

#include "kit/process/parallel_loop.h"

#include <QCollator>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>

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
bool keyedBefore(const ComponentIndex* a, const ComponentIndex* b, const std::vector<QStringView>& texts,
                 const std::vector<QCollatorSortKey>& keys) {
    for (;; ++a, ++b) {
        if (a->isLast != b->isLast) return b->isLast;
        if (a->distinct != b->distinct) {
            const int order = keys[size_t(a->distinct)].compare(keys[size_t(b->distinct)]);
            return order != 0 ? order < 0 : texts[size_t(a->distinct)] < texts[size_t(b->distinct)];
        }
        if (a->isLast) return false;
    }
}

// Making keys is most of a sort's work; many of them spread over the cores.
std::vector<std::optional<QCollatorSortKey>> keysMade(const QStringList& names) {
    std::vector<std::optional<QCollatorSortKey>> keys(size_t(names.size()));
    const auto makeKey = [&](qsizetype i) { keys[size_t(i)] = collator().sortKey(names[i]); };
    if (names.size() < 512) {
        for (qsizetype i = 0; i < names.size(); ++i)
            makeKey(i);
    } else {
        ParallelLoop::run(names.size(), makeKey);
    }
    return keys;
}

} // namespace

void PathOrder::prepare() {
    struct Arrivals {
        std::mutex mutex;
        std::condition_variable all;
        int count = 0;
    };
    const int threads = QThread::idealThreadCount();
    auto arrivals = std::make_shared<Arrivals>();
    for (int i = 0; i < threads; ++i)
        QThreadPool::globalInstance()->start([arrivals, threads] {
            collator();
            // Each stays until the others have come, or briefly, so that each readies a thread of its own.
            std::unique_lock lock(arrivals->mutex);
            if (++arrivals->count == threads) arrivals->all.notify_all();
            arrivals->all.wait_for(lock, std::chrono::milliseconds(20),
                                   [&] { return arrivals->count == threads; });
        });
}

std::vector<QCollatorSortKey> PathOrder::KeptKeys::keysOf(const std::vector<QStringView>& names) {
    std::vector<std::optional<QCollatorSortKey>> keys(names.size());
    QStringList missing;
    std::vector<size_t> missingAt;
    {
        const QMutexLocker lock(&m_mutex);
        for (size_t i = 0; i < names.size(); ++i) {
            const auto kept = m_keys.constFind(names[i]);
            if (kept != m_keys.cend()) {
                keys[i] = *kept;
                continue;
            }
            missing.append(names[i].toString());
            missingAt.push_back(i);
        }
    }
    const std::vector<std::optional<QCollatorSortKey>> made = keysMade(missing);
    for (size_t i = 0; i < missingAt.size(); ++i)
        keys[missingAt[i]] = made[i];
    {
        const QMutexLocker lock(&m_mutex);
        // The hash views the kept names, whose text stays where it is as the list grows.
        const auto keep = [this](QString name, const QCollatorSortKey& key) {
            m_names.append(std::move(name));
            m_keys.insert(QStringView(m_names.constLast()), key);
        };
        // Names that left the lists are let go once they outnumber the names in use.
        if (m_names.size() + missing.size() > 2 * qsizetype(names.size()) + 1024) {
            m_keys.clear();
            m_names.clear();
            for (size_t i = 0; i < names.size(); ++i)
                keep(names[i].toString(), *keys[i]);
        } else {
            for (qsizetype i = 0; i < missing.size(); ++i)
                keep(missing[i], *made[size_t(i)]);
        }
    }
    std::vector<QCollatorSortKey> result;
    result.reserve(keys.size());
    for (std::optional<QCollatorSortKey>& key : keys)
        result.push_back(std::move(*key));
    return result;
}

QList<qsizetype> PathOrder::sortedPositions(const QList<QStringView>& paths, KeptKeys* kept) {
    // Paths share most of their folders, so each distinct component gets its collation key once.
    QHash<QStringView, qsizetype> known;
    std::vector<QStringView> texts;
    // Every path's components, one after another; firsts holds where each path's begin.
    std::vector<ComponentIndex> components;
    components.reserve(size_t(paths.size()) * 2);
    std::vector<size_t> firsts(size_t(paths.size()));
    for (qsizetype i = 0; i < paths.size(); ++i) {
        firsts[size_t(i)] = components.size();
        qsizetype position = 0;
        while (true) {
            const Component component = componentAt(paths[i], position);
            auto found = known.constFind(component.text);
            if (found == known.cend()) {
                found = known.insert(component.text, qsizetype(texts.size()));
                texts.push_back(component.text);
            }
            components.push_back({*found, component.isLast});
            if (component.isLast) break;
        }
    }
    std::vector<QCollatorSortKey> keys;
    if (kept) {
        keys = kept->keysOf(texts);
    } else {
        QStringList names;
        names.reserve(qsizetype(texts.size()));
        for (const QStringView text : texts)
            names.append(text.toString());
        keys.reserve(texts.size());
        for (std::optional<QCollatorSortKey>& key : keysMade(names))
            keys.push_back(std::move(*key));
    }
    QList<qsizetype> positions(paths.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return keyedBefore(&components[firsts[size_t(a)]], &components[firsts[size_t(b)]], texts, keys);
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
