#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/history/log_stream.h"

namespace corvask {

QList<Commit> Repository::log(const LogScope& scope, const std::optional<QString>& path, int limit,
                              int skip) const {
    QStringList arguments = Commit::logArguments();
    arguments << QStringLiteral("-n") << QString::number(limit) << QStringLiteral("--skip=%1").arg(skip);
    if (path) arguments << QStringLiteral("--follow");
    arguments << scope.arguments() << QStringLiteral("--");
    if (path) arguments << *path;
    // The path is a file name, never a pattern.
    Environment environment;
    if (path) environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    // Into a pipe git flushes after every commit: a write and a wake-up of this reader per commit,
    // which costs a whole history a third more than git takes to print it.
    environment.insert(QStringLiteral("GIT_FLUSH"), QStringLiteral("0"));
    LogStream stream;
    git.runStreaming(
        arguments, [&stream](QByteArrayView bytes) { stream.feed(bytes); }, environment);
    return stream.finish();
}

} // namespace corvask
