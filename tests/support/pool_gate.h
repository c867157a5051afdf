#pragma once

#include "app/model/git_pool.h"

#include <QSemaphore>

namespace corvask::testing {

// Holds the git pool's one thread until opened, so that reads queue up in the order they were asked
// for while the test changes the model. Only for tests that link the app.
class PoolGate {
  public:
    PoolGate() {
        gitPool().waitForDone();
        threads = gitPool().maxThreadCount();
        gitPool().setMaxThreadCount(1);
        held = QtConcurrent::run(&gitPool(), [this] { gate.acquire(); });
    }
    ~PoolGate() {
        open();
        gitPool().waitForDone();
        gitPool().setMaxThreadCount(threads);
    }
    PoolGate(const PoolGate&) = delete;
    PoolGate& operator=(const PoolGate&) = delete;

    void open() {
        if (opened) return;
        opened = true;
        gate.release();
    }

  private:
    QSemaphore gate;
    QFuture<void> held;
    int threads = 0;
    bool opened = false;
};

} // namespace corvask::testing
