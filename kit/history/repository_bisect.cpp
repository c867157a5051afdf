#include "kit/git/repository.h"

#include "kit/git/bounded_file.h"
#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/history/bisect_status.h"

#include <QFile>

namespace corvask {

std::optional<BisectStatus> Repository::bisectStart(const QString& bad, const QString& good) const {
    // bisect takes no --end-of-options.
    git.run({QStringLiteral("bisect"), QStringLiteral("start"), GitArguments::revision(git, bad),
             GitArguments::revision(git, good)});
    return bisectStatus();
}

std::optional<BisectStatus> Repository::bisect(BisectVerdict verdict) const {
    git.run({QStringLiteral("bisect"), BisectVerdicts::rawValue(verdict)});
    return bisectStatus();
}

void Repository::bisectReset() const {
    git.run({QStringLiteral("bisect"), QStringLiteral("reset")});
}

std::optional<BisectStatus> Repository::bisectStatus() const {
    QString logPath;
    try {
        logPath = gitPath(QStringLiteral("BISECT_LOG"));
    } catch (...) {
        return std::nullopt;
    }
    constexpr qint64 logLimit = qint64(64) << 20;
    const std::optional<QByteArray> bytes = BoundedFile::readWhole(logPath, logLimit);
    if (!bytes) return std::nullopt;
    const QString log = QString::fromUtf8(*bytes);

    BisectStatus status;
    status.firstBad = BisectStatus::firstBadInLog(log);
    if (status.firstBad) return status;
    try {
        status.testing =
            GitOutput::trimmingLineBreaks(git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
    } catch (...) {
    }
    try {
        const QString suspects =
            git.run({QStringLiteral("bisect"), QStringLiteral("visualize"), QStringLiteral("--format=%H")});
        status.candidates = std::max<int>(1, GitOutput::lines(suspects).size());
    } catch (...) {
    }
    return status;
}

} // namespace corvask
