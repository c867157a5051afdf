#include "kit/git/bounded_file.h"
#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"

#include "kit/git/git_output.h"
#include "kit/history/commit_span.h"
#include "kit/history/patch_application.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace corvask {

namespace {

int commitCount(const Git& git) {
    return git.run({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")})
        .trimmed()
        .toInt();
}

// Paths with conflicts in the index; none when git cannot tell.
QStringList unmergedPaths(const Git& git) {
    try {
        return GitOutput::zeroSeparated(git.run({QStringLiteral("diff"), QStringLiteral("--name-only"),
                                                 QStringLiteral("--diff-filter=U"), QStringLiteral("-z")}));
    } catch (const GitError&) {
        return {};
    }
}

// Empty for a file that cannot be read, is too large to look at or is not UTF-8.
QString utf8Text(const QString& path) {
    constexpr qint64 sizeLimit = qint64(256) << 20;
    const std::optional<QByteArray> bytes = BoundedFile::readWhole(path, sizeLimit);
    if (!bytes) return {};
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(*bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QByteArray Repository::formatPatch(const CommitSpan& span) const {
    // Renames found as every diff of the library finds them, whatever diff.renames says.
    QStringList arguments{QStringLiteral("format-patch"), QStringLiteral("--stdout"), QStringLiteral("-M")};
    if (span.revisions.size() == 1 && !span.revisions.first().contains(QStringLiteral("..")))
        arguments << QStringLiteral("-1");
    return git.runData(arguments << GitArguments::endOfOptions() << span.revisions);
}

PatchApplication Repository::applyPatch(const QString& path) const {
    // git opens the file itself, and would wait for ever on a FIFO.
    if (const QFileInfo info(path); info.exists() && !info.isFile())
        throw PatchError(QStringLiteral("%1 is not a regular file, so nothing changed.").arg(path));
    if (!utf8Text(path).startsWith(QStringLiteral("From "))) {
        const QStringList unmergedBefore = unmergedPaths(git);
        try {
            git.run({QStringLiteral("apply"), QStringLiteral("--3way"), QStringLiteral("--index"), path});
        } catch (const GitError& error) {
            // The three-way fallback fails with its conflict markers already in the files.
            QStringList conflicted;
            for (const QString& unmerged : unmergedPaths(git))
                if (!unmergedBefore.contains(unmerged)) conflicted.append(unmerged);
            if (!conflicted.isEmpty())
                throw PatchError(
                    QStringLiteral("The diff was applied with conflicts in %1. Resolve them before "
                                   "committing. git said: ")
                        .arg(conflicted.join(QStringLiteral(", "))) +
                    error.errorDescription());
            throw PatchError(QStringLiteral("The diff did not apply, so nothing changed. git said: ") +
                             error.errorDescription());
        }
        return PatchApplication::changed();
    }

    // The abort after a failure would throw away a session the user has in progress.
    if (QFileInfo::exists(gitPath(QStringLiteral("rebase-apply")) + QStringLiteral("/applying")))
        throw PatchError(
            QStringLiteral("Another patch is being applied. Finish or abort it first; nothing changed."));
    const int before = commitCount(git);
    try {
        git.run({QStringLiteral("am"), QStringLiteral("--3way"), path});
    } catch (const GitError& error) {
        try {
            git.run({QStringLiteral("am"), QStringLiteral("--abort")});
        } catch (...) {
        }
        throw PatchError(QStringLiteral("The patch did not apply, so nothing changed. git said: ") +
                         error.errorDescription());
    }
    return PatchApplication::committed(commitCount(git) - before);
}

} // namespace corvask
