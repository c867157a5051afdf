#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <coroutine>

namespace corvask {

// Lets coroutines on one thread take turns per key: one holds a key's turn, the others wait for it in
// the order they came. A waiter is resumed from the event loop, never inside the releaser's code.
class TurnQueue {
  public:
    explicit TurnQueue(QObject* context) : context(context) {}

    class Wait {
      public:
        Wait(TurnQueue& queue, QString key) : queue(queue), key(std::move(key)) {}
        bool await_ready();
        void await_suspend(std::coroutine_handle<> caller);
        void await_resume() const noexcept {}

      private:
        TurnQueue& queue;
        QString key;
    };

    // `co_await queue.take(key)`, then release(key) on every way out.
    Wait take(const QString& key) { return Wait(*this, key); }
    // Passes the turn to the next waiter, or frees the key.
    void release(const QString& key);
    bool isTaken(const QString& key) const { return taken.contains(key); }

  private:
    QPointer<QObject> context;
    QHash<QString, QList<std::coroutine_handle<>>> taken; // key → its waiters
};

} // namespace corvask
