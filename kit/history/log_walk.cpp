#include "kit/history/log_walk.h"

#include "kit/git/git_request.h"
#include "kit/git/repository.h"
#include "kit/history/log_scope.h"

#include <algorithm>
#include <iterator>

namespace corvask {

std::unique_ptr<LogWalk> LogWalk::start(const Repository& repository, const LogScope& scope,
                                        const std::optional<QString>& path) {
    return std::make_unique<LogWalk>(repository.directory(), arguments(scope, path), environment(path));
}

QStringList LogWalk::arguments(const LogScope& scope, const std::optional<QString>& path,
                               const QStringList& limits) {
    QStringList arguments = Commit::logArguments() + limits;
    // A file's log has no graph to keep in order; sorting it by date would have git walk the whole
    // history before it shows the first commit.
    if (path) arguments.removeOne(QStringLiteral("--date-order"));
    if (path) arguments << QStringLiteral("--follow");
    arguments << scope.arguments() << QStringLiteral("--");
    if (path) arguments << *path;
    return arguments;
}

Environment LogWalk::environment(const std::optional<QString>& path) {
    // The path is a file name, never a pattern.
    Environment environment;
    if (path) environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    // Into a pipe git flushes after every commit: a write and a wake-up of this reader per commit,
    // which costs a whole history a third more than git takes to print it. A file's few commits are
    // found far apart in the walk, and each is wanted on screen as soon as git finds it.
    environment.insert(QStringLiteral("GIT_FLUSH"), path ? QStringLiteral("1") : QStringLiteral("0"));
    return environment;
}

LogWalk::LogWalk(QString directory, QStringList arguments, Environment environment)
    : m_reader([this, directory = std::move(directory), arguments = std::move(arguments),
                environment = std::move(environment)] { read(directory, arguments, environment); }) {}

LogWalk::~LogWalk() {
    stop();
    m_reader.join();
}

void LogWalk::stop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
}

void LogWalk::read(const QString& directory, const QStringList& arguments, const Environment& environment) {
    const auto onOutput = [&](QByteArrayView bytes) {
        const std::lock_guard lock(m_mutex);
        const qsizetype before = m_ready.count();
        m_ready.append(bytes);
        if (m_ready.count() == before) return;
        if (!m_firstRead) {
            m_firstRead = true;
            m_first = RecordReader().read(m_ready.front());
        }
        m_changed.notify_all();
    };
    std::exception_ptr failure;
    try {
        ChildProcessRequest request = GitRequest::make(arguments, directory, environment);
        request.onOutput = onOutput;
        request.stop = &m_stop;
        const ChildProcessResult result = ChildProcess::run(request);
        if (!result.stopped) GitRequest::check(arguments, result);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::lock_guard lock(m_mutex);
    m_failure = failure;
    m_ended = true;
    m_changed.notify_all();
}

QList<Commit> LogWalk::take(int count) {
    const std::lock_guard reading(m_reading);
    QList<Commit> page = takePrepared(count);
    page.reserve(count);
    // The rest are read into commits as they come, while git prints the rest of the page.
    while (page.size() < count) {
        QByteArray records;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_ended || m_ready.count() > 0; });
            if (m_ready.count() == 0) {
                // A failure before the page was whole leaves no page, as it would have before any of it.
                if (m_failure) std::rethrow_exception(m_failure);
                break;
            }
            records = m_ready.takeFront(count - int(page.size()));
        }
        m_records.readAll(records, page);
    }
    return page;
}

QList<Commit> LogWalk::takeArrived(int count) {
    return takeOnce(count, 1);
}

QList<Commit> LogWalk::takeOnce(int count, int least) {
    const std::lock_guard reading(m_reading);
    QList<Commit> page = takePrepared(count);
    const qsizetype wanted = std::max<qsizetype>(0, least - page.size());
    QByteArray records;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended || m_ready.count() >= wanted; });
        if (m_failure && m_ready.count() < wanted) std::rethrow_exception(m_failure);
        records = m_ready.takeFront(count - page.size());
    }
    // Read outside the lock: the reader goes on taking git's output meanwhile.
    page.reserve(count);
    m_records.readAll(records, page);
    return page;
}

QList<Commit> LogWalk::takePrepared(int count) {
    QList<Commit> page;
    if (m_prepared.size() <= count) {
        page.swap(m_prepared);
    } else {
        page = m_prepared.first(count);
        m_prepared.remove(0, count);
    }
    const std::lock_guard lock(m_mutex);
    m_preparedCount = m_prepared.size();
    return page;
}

void LogWalk::prepare(int count) {
    const std::unique_lock reading(m_reading, std::try_to_lock);
    if (!reading.owns_lock()) return;
    QByteArray records;
    {
        const std::lock_guard lock(m_mutex);
        const qsizetype before = m_ready.count();
        records = m_ready.takeFront(std::max<qsizetype>(0, count - m_prepared.size()));
        m_preparedCount += before - m_ready.count();
    }
    m_records.readAll(records, m_prepared);
}

bool LogWalk::atEnd() {
    const std::lock_guard lock(m_mutex);
    return m_ended && m_ready.count() == 0 && m_preparedCount == 0;
}

bool LogWalk::hasPage(int count) {
    const std::lock_guard lock(m_mutex);
    return m_ready.count() + m_preparedCount >= count || (m_ended && !m_failure);
}

qsizetype LogWalk::readAhead() {
    const std::lock_guard lock(m_mutex);
    return m_ready.count() + m_preparedCount;
}

bool LogWalk::gitEnded() {
    const std::lock_guard lock(m_mutex);
    return m_ended;
}

std::optional<Commit> LogWalk::first() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_firstRead || m_ended; });
    return m_first;
}

} // namespace corvask
