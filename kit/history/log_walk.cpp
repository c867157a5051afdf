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
    // The records are read into commits as they come, while git prints the rest of the page.
    QList<Commit> page;
    page.reserve(count);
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
    QByteArray records;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended || m_ready.count() >= least; });
        if (m_failure && m_ready.count() < least) std::rethrow_exception(m_failure);
        records = m_ready.takeFront(count);
    }
    // Read outside the lock: the reader goes on taking git's output meanwhile.
    QList<Commit> page;
    page.reserve(count);
    m_records.readAll(records, page);
    return page;
}

bool LogWalk::atEnd() {
    const std::lock_guard lock(m_mutex);
    return m_ended && m_ready.count() == 0;
}

bool LogWalk::hasPage(int count) {
    const std::lock_guard lock(m_mutex);
    return m_ready.count() >= count || (m_ended && !m_failure);
}

qsizetype LogWalk::readAhead() {
    const std::lock_guard lock(m_mutex);
    return m_ready.count();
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
