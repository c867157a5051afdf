#include "app/terminal/terminal_process.h"

#include "app/model/git_pool.h"
#include "app/terminal/terminal_lock.h"
#include "kit/process/child_process.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace corvask {

TerminalProcess::TerminalProcess(int rows, int columns, const TerminalLock& lock, Parser parser)
    : terminalLock(lock), parser(std::move(parser)), rowCount(rows), columnCount(columns) {}

// Callbacks come from the reader thread, possibly before the owner holds the process (a start on the
// pool), so what arrives early is kept and taken up once it does; an owner gone first cuts the link.
// A parse holds the link's mutex, so the owner (and the terminal it parses for) cannot go in the middle
// of one.
struct TerminalProcess::Link {
    std::mutex mutex;
    TerminalProcess* owner = nullptr;
    PtyProcess* process = nullptr; // set once the owner holds it
    bool outputEarly = false;
    std::optional<int> exitEarly;

    void postExit(int status) {
        QMetaObject::invokeMethod(
            owner, [to = owner, from = process, status] { to->processExited(from, status); },
            Qt::QueuedConnection);
    }
};

QThreadPool& TerminalProcess::parsePool() {
    // Made by whichever thread parses first, so it has no parent; it lives as long as the program.
    static QThreadPool* parsers = [] {
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(8);
        return pool;
    }();
    return *parsers;
}

bool TerminalProcess::awaitParsing(int ms) {
    return parsePool().waitForDone(ms);
}

// Output is parsed on a pool of its own while the reader thread goes on reading, so that a flood is read
// and parsed at once. The reader calls again only once its buffer has been emptied, so one parse runs at
// a time; it gives its thread up now and then, so that a few floods keep no quieter session waiting.
void TerminalProcess::startParsingOnPool(const std::shared_ptr<Link>& link) {
    constexpr int slicesAtATime = 64;
    parsePool().start([link] {
        // A flood is parsed behind the window, which is given the processor first.
        thread_local const bool lowered = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10) == 0;
        (void)lowered;
        if (parseOutput(link, slicesAtATime)) startParsingOnPool(link);
    });
}

TerminalProcess::~TerminalProcess() {
    for (const auto& link : links) {
        std::lock_guard lock(link->mutex);
        link->owner = nullptr;
    }
    // Stopped now; reaping waits for the children (a grace period for one that ignores the stop), so
    // it is done on a pool of its own, where a slow child holds up no other work.
    if (process) process->stop();
    if (process || !retired.empty()) {
        if (process) retired.push_back(std::move(process));
        static QThreadPool* reapers = [] {
            auto* pool = new QThreadPool(QCoreApplication::instance());
            pool->setMaxThreadCount(64);
            return pool;
        }();
        reapers->start([leaving = std::move(retired)]() mutable { leaving.clear(); });
    }
}

void TerminalProcess::retireProcess() {
    if (process) {
        process->stop();
        const auto held = terminalLock.hold();
        retired.push_back(std::move(process));
    }
    startingLink.reset(); // a start still on the pool is retired when it lands
    forking = false;
    stopWhenStarted = false;
    unwritten.clear();
    delete writable;
    writable = nullptr;
}

PtyProcess::Callbacks TerminalProcess::linkedCallbacks(const std::shared_ptr<Link>& link) {
    PtyProcess::Callbacks callbacks;
    callbacks.outputPending = [link] {
        {
            std::lock_guard lock(link->mutex);
            if (!link->owner) return;
            if (!link->process) {
                link->outputEarly = true;
                return;
            }
        }
        startParsingOnPool(link);
    };
    callbacks.exited = [link](int status) {
        // The end is reported once the last output is parsed.
        parseOutput(link);
        std::lock_guard lock(link->mutex);
        if (!link->owner) return;
        if (!link->process) {
            link->exitEarly = status;
            return;
        }
        link->postExit(status);
    };
    return callbacks;
}

void TerminalProcess::takeProcess(std::shared_ptr<PtyProcess> started, const std::shared_ptr<Link>& link,
                                  bool current) {
    if (!current) started->stop();
    {
        // Not held while the link is locked below: a parse takes the two the other way round.
        const auto held = terminalLock.hold();
        if (current)
            process = started;
        else
            retired.push_back(started);
    }
    std::lock_guard lock(link->mutex);
    link->process = started.get();
    if (link->outputEarly) startParsingOnPool(link);
    if (link->exitEarly) link->postExit(*link->exitEarly);
}

void TerminalProcess::start(const PtyLaunch& launchIn) {
    PtyLaunch launch = launchIn;
    launch.rows = rowCount;
    launch.columns = columnCount;
    retireProcess();
    auto link = std::make_shared<Link>();
    link->owner = this;
    links.push_back(link);
    takeProcess(std::make_shared<PtyProcess>(launch, linkedCallbacks(link)), link, true);
}

void TerminalProcess::expectStart() {
    retireProcess();
    startingLink = std::make_shared<Link>();
    startingLink->owner = this;
    links.push_back(startingLink);
}

QCoro::Task<> TerminalProcess::startOnPool(PtyLaunch launch) {
    if (!startingLink || forking) expectStart();
    launch.rows = rowCount;
    launch.columns = columnCount;
    const auto link = startingLink;
    forking = true;
    auto fork = onGitPool(this, [launch, callbacks = linkedCallbacks(link)] {
        return std::make_shared<PtyProcess>(launch, callbacks);
    });
    std::shared_ptr<PtyProcess> started;
    try {
        started = co_await fork;
    } catch (const LaunchError&) {
        std::erase(links, link);
        if (startingLink == link) {
            startingLink.reset();
            forking = false;
            unwritten.clear();
        }
        throw;
    }
    const bool current = startingLink == link;
    if (current) {
        startingLink.reset();
        forking = false;
    }
    takeProcess(started, link, current);
    if (!current) co_return;
    if (launch.rows != rowCount || launch.columns != columnCount) process->resize(rowCount, columnCount);
    if (stopWhenStarted) {
        stopWhenStarted = false;
        process->stop();
    } else if (!unwritten.isEmpty()) {
        flushOutgoing();
    }
}

void TerminalProcess::terminate() {
    if (startingLink && forking) {
        stopWhenStarted = true;
    } else if (startingLink) {
        // Nothing forked yet: the start is called off.
        startingLink.reset();
        unwritten.clear();
    }
    if (process) process->stop();
}

bool TerminalProcess::isRunning() const {
    return startingLink || (process && !process->hasExited());
}

pid_t TerminalProcess::processId() const {
    return process ? process->pid() : -1;
}

bool TerminalProcess::runsForegroundJob() const {
    return process && process->runsForegroundJob();
}

pid_t TerminalProcess::foregroundGroup() const {
    return process ? process->foregroundGroup() : -1;
}

bool TerminalProcess::onOwnThread() const {
    return QThread::currentThread() == thread();
}

// Off the main thread: a slice at a time until the output is taken or `mostSlices` are parsed, giving
// way to the main thread's reads in between. True when output may be left.
bool TerminalProcess::parseOutput(const std::shared_ptr<Link>& link, int mostSlices) {
    for (int parsed = 0; parsed < mostSlices; ++parsed) {
        Slice slice = Slice::none;
        {
            std::lock_guard lock(link->mutex);
            TerminalProcess* self = link->owner;
            if (!self || !link->process) return false;
            // A mutex hands itself back to the thread that just let it go: the parse would starve a paint.
            self->terminalLock.giveWay();
            slice = self->parser.parse(link->process);
        }
        if (slice == Slice::none) return false;
        if (slice == Slice::full) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void TerminalProcess::processExited(PtyProcess* from, int status) {
    const auto old =
        std::find_if(retired.begin(), retired.end(), [&](const auto& p) { return p.get() == from; });
    if (old != retired.end()) {
        // Cut first: a parse on the pool may still be dropping its output.
        for (const auto& link : links)
            if (link->process == from) {
                std::lock_guard lock(link->mutex);
                link->owner = nullptr;
            }
        std::erase_if(links, [from](const auto& link) { return link->process == from; });
        retired.erase(old);
        return;
    }
    if (!from || from != process.get()) return;
    // The reader parsed everything before it reported the end, but a parse of early output may remain.
    parser.parseRest(from);
    unwritten.clear();
    delete writable;
    writable = nullptr;
    Q_EMIT finished(status);
}

void TerminalProcess::write(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    if (writeHook) writeHook(bytes);
    if (!isRunning()) return;
    unwritten.append(bytes);
    flushOutgoing();
}

void TerminalProcess::flushOutgoing() {
    if (startingLink) return; // sent once the program is there
    if (!isRunning()) {
        unwritten.clear();
        return;
    }
    const qsizetype wrote = process->writeSome(unwritten.constData(), unwritten.size());
    if (wrote < 0) {
        unwritten.clear();
    } else {
        unwritten.remove(0, wrote);
    }
    if (unwritten.isEmpty()) {
        if (writable) writable->setEnabled(false);
        return;
    }
    // The pty is full (a large paste): go on when it takes more.
    if (!writable) {
        writable = new QSocketNotifier(process->descriptor(), QSocketNotifier::Write, this);
        connect(writable, &QSocketNotifier::activated, this, [this] { flushOutgoing(); });
    }
    writable->setEnabled(true);
}

void TerminalProcess::reply(const QByteArray& bytes) {
    // A program that asks and never reads would have the replies pile up without end; a terminal drops
    // them once its own buffer is full.
    constexpr qsizetype mostUnwritten = 1 << 20;
    if (bytes.isEmpty()) return;
    if (!onOwnThread()) {
        // From the parse: written on the main thread, which owns the pty's writing side.
        if (repliesOnTheirWay + bytes.size() > mostUnwritten) return;
        repliesOnTheirWay += bytes.size();
        QMetaObject::invokeMethod(
            this,
            [this, bytes] {
                repliesOnTheirWay -= bytes.size();
                reply(bytes);
            },
            Qt::QueuedConnection);
        return;
    }
    if (unwritten.size() + bytes.size() > mostUnwritten) return;
    write(bytes);
}

void TerminalProcess::resize(int rows, int columns) {
    rowCount = rows;
    columnCount = columns;
    if (process) process->resize(rows, columns);
}

} // namespace corvask
