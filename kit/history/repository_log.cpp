/*
 * Reads one page of the log, feeding git's output to the parser as it arrives; a limit of 10 with
 * a skip of 20 gives commits 21 to 30.
 */
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/log_stream.h"
#include "kit/history/log_walk.h"

namespace corvask {

QList<Commit> Repository::log(const LogScope& scope, const std::optional<QString>& path, int limit,
                              int skip) const {
    const QStringList arguments = LogWalk::arguments(
        scope, path, {QStringLiteral("-n"), QString::number(limit), QStringLiteral("--skip=%1").arg(skip)});
    LogStream stream;
    git.runStreaming(
        arguments, [&stream](QByteArrayView bytes) { stream.feed(bytes); }, LogWalk::environment(path));
    // Called after the run ends, when the last commit's text is complete.
    return stream.finish();
}

} // namespace corvask
