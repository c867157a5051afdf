#pragma once

#include <QStringList>
#include <functional>
#include <memory>

namespace corvask {

// A file watcher, of whatever type made it: it watches until it is dropped.
using Watcher = std::unique_ptr<void, void (*)(void*)>;

// Makes a watcher over the paths that calls the handler on the main thread, at most once per
// `latency` seconds of quiet, after something changed under them.
using WatcherFactory =
    std::function<Watcher(const QStringList& paths, double latency, std::function<void()> handler)>;

template <typename W> Watcher owningWatcher(std::unique_ptr<W> watcher) {
    return Watcher(watcher.release(), [](void* object) { delete static_cast<W*>(object); });
}

// The factory of a watcher type constructed as W(paths, latency, handler).
template <typename W> WatcherFactory watcherFactory() {
    return [](const QStringList& paths, double latency, std::function<void()> handler) {
        return owningWatcher(std::make_unique<W>(paths, latency, std::move(handler)));
    };
}

} // namespace corvask
