#include "kit/history/log_walk.h"

#include "kit/git/git_request.h"
#include "kit/git/repository.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_stream.h"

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
    LogStream stream;
    const auto onOutput = [&](QByteArrayView bytes) {
        stream.feed(bytes);
        QList<Commit> commits = stream.take();
        std::unique_lock lock(m_mutex);
        if (!m_first && !commits.isEmpty()) m_first = commits.first();
        m_ready.append(std::move(commits));
        m_changed.notify_all();
        // Far enough ahead: git waits on the full pipe until a page is taken.
        m_changed.wait(lock, [this] { return m_stop || m_ready.size() < m_wanted; });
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
    QList<Commit> rest = stream.finish();
    const std::lock_guard lock(m_mutex);
    if (!m_first && !rest.isEmpty()) m_first = rest.first();
    m_ready.append(std::move(rest));
    m_failure = failure;
    m_ended = true;
    m_changed.notify_all();
}

QList<Commit> LogWalk::take(int count) {
    return takeOnce(count, count);
}

QList<Commit> LogWalk::takeArrived(int count) {
    return takeOnce(count, 1);
}

QList<Commit> LogWalk::takeOnce(int count, int least) {
    QList<Commit> page;
    {
        std::unique_lock lock(m_mutex);
        if (!m_ended && m_ready.size() < least) {
            m_wanted = std::max<qsizetype>(m_wanted, count);
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_ended || m_ready.size() >= least; });
        }
        if (m_failure && m_ready.size() < least) std::rethrow_exception(m_failure);
        // Moved out, not copied: what is ready is a page, or little more.
        if (m_ready.size() <= count) {
            page.swap(m_ready);
        } else {
            page.reserve(count);
            std::move(m_ready.begin(), m_ready.begin() + count, std::back_inserter(page));
            m_ready.remove(0, count);
        }
        m_wanted = count;
    }
    // The next page is read while this one is shown; the reader is woken once the lock is free.
    m_changed.notify_all();
    return page;
}

bool LogWalk::atEnd() {
    const std::lock_guard lock(m_mutex);
    return m_ended && m_ready.isEmpty();
}

bool LogWalk::hasPage(int count) {
    const std::lock_guard lock(m_mutex);
    return m_ready.size() >= count || (m_ended && !m_failure);
}

qsizetype LogWalk::readAhead() {
    const std::lock_guard lock(m_mutex);
    return m_ready.size();
}

std::optional<Commit> LogWalk::first() {
    std::unique_lock lock(m_mutex);
    // The reader may be waiting for someone to want a commit.
    m_wanted = std::max<qsizetype>(m_wanted, 1);
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_first || m_ended; });
    return m_first;
}

} // namespace corvask
