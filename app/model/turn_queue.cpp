/*
 * Grants a key's turn at once when the key is absent from the hash, and otherwise parks the
 * coroutine in that key's list until a release reaches it.
 */
#include "app/model/turn_queue.h"

#include <QMetaObject>

namespace corvask {

bool TurnQueue::Wait::await_ready() {
    if (queue.taken.contains(key)) return false;
    queue.taken.insert(key, {});
    return true;
}

void TurnQueue::Wait::await_suspend(std::coroutine_handle<> caller) {
    queue.taken[key].append(caller);
}

void TurnQueue::release(const QString& key) {
    const auto entry = taken.find(key);
    if (entry == taken.end()) return;
    // An empty list means taken with nobody waiting. With A and B waiting, one release resumes A,
    // A's own release resumes B, and B's erases the key.
    if (entry->isEmpty()) {
        taken.erase(entry);
        return;
    }
    // The key stays taken: the turn goes straight to the first waiter.
    const std::coroutine_handle<> next = entry->takeFirst();
    if (context)
        QMetaObject::invokeMethod(
            context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace corvask
