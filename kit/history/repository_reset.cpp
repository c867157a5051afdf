#include "kit/git/git_output.h"

#include "kit/error.h"
#include "kit/git/git_arguments.h"
#include "kit/git/repository.h"
#include "kit/history/commit.h"
#include "kit/history/commit_count.h"
#include "kit/history/log_scope.h"
#include "kit/history/reset_mode.h"
#include "kit/history/reset_preview.h"

#include <QtConcurrent>

namespace corvask {

namespace {

constexpr int previewLimit = 1000;

std::optional<int> count(const Git& git, const QStringList& arguments) {
    try {
        bool ok = false;
        const int value = git.run(arguments).trimmed().toInt(&ok);
        if (ok) return value;
    } catch (...) {
    }
    return std::nullopt;
}

// Untracked files that the target tracks: a hard reset writes the target's version over them.
QStringList untrackedFilesTrackedBy(const Git& git, const QString& target) {
    const QStringList untracked =
        GitOutput::zeroSeparated(git.run({QStringLiteral("ls-files"), QStringLiteral("-z"),
                                          QStringLiteral("--others"), QStringLiteral("--exclude-standard")}));
    if (untracked.isEmpty()) return {};
    const QString tree =
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                 GitArguments::endOfOptions(), target + QStringLiteral("^{tree}")})
            .trimmed();
    // One question per line on standard input; a name with a line break cannot be asked so.
    QStringList asked;
    QString input;
    for (const QString& path : untracked) {
        if (path.contains(QLatin1Char('\n'))) continue;
        asked.append(path);
        input += tree + QLatin1Char(':') + path + QLatin1Char('\n');
    }
    const QStringList answers =
        git.run({QStringLiteral("cat-file"), QStringLiteral("--batch-check=%(objecttype)")}, input)
            .split(QLatin1Char('\n'));
    QStringList tracked;
    for (qsizetype i = 0; i < asked.size() && i < answers.size(); ++i)
        if (!answers[i].endsWith(QLatin1String(" missing"))) tracked.append(asked[i]);
    return tracked;
}

QString headCommit(const Git& git) {
    return git
        .run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              QStringLiteral("HEAD^{commit}")})
        .trimmed();
}

// What a hard reset would write over: the tracked files with changes, then the untracked files the
// target tracks.
QStringList overwrittenFiles(const Repository& repository, const Git& git, const QString& target) {
    return repository.changedTrackedPaths() + untrackedFilesTrackedBy(git, target);
}

} // namespace

ResetPreview Repository::resetPreview(const QString& target) const {
    const Repository self = *this;
    ResetPreview preview;
    // One HEAD for every read, and the one a reset of this preview is pinned to.
    preview.head = headCommit(git);
    const QString head = preview.head;
    QFuture<QList<Commit>> leaving = QtConcurrent::run([self, target, head] {
        return self.log(LogScope::ref(target + QStringLiteral("..") + head), std::nullopt, previewLimit, 0);
    });
    QFuture<QList<Commit>> arriving = QtConcurrent::run([self, target, head] {
        return self.log(LogScope::ref(head + QStringLiteral("..") + target), std::nullopt, previewLimit, 0);
    });
    try {
        preview.uncommitted = overwrittenFiles(*this, git, target);
        preview.leaving = leaving.result();
    } catch (...) {
        leaving.waitForFinished();
        arriving.waitForFinished();
        throw;
    }
    if (!preview.leaving.isEmpty() && tracking().upstream) {
        // Both counts uncapped, so the difference holds beyond the listed commits; clamped to the list.
        const QString range = target + QStringLiteral("..") + head;
        const std::optional<int> all = count(git, {QStringLiteral("rev-list"), QStringLiteral("--count"),
                                                   GitArguments::endOfOptions(), range});
        const std::optional<int> unpushed =
            count(git, {QStringLiteral("rev-list"), QStringLiteral("--count"), GitArguments::endOfOptions(),
                        range, QStringLiteral("^@{upstream}")});
        if (all && unpushed)
            preview.pushedLeaving = std::clamp(*all - *unpushed, 0, int(preview.leaving.size()));
    }
    preview.arriving = arriving.result();
    // Only a full list can hold fewer commits than the range; a count that fails fails the preview
    // rather than showing the list's limit as the number.
    auto counted = [this](const QList<Commit>& listed, const QString& range) {
        if (listed.size() < previewLimit) return int(listed.size());
        const std::optional<int> all = countCommits(*this, range);
        if (!all) throw PlainError(QStringLiteral("Could not count the commits of ") + range);
        return *all;
    };
    preview.leavingCount = counted(preview.leaving, target + QStringLiteral("..") + head);
    preview.arrivingCount = counted(preview.arriving, head + QStringLiteral("..") + target);
    return preview;
}

void Repository::reset(const QString& target, ResetMode mode) const {
    // The closing "--": a target that is also a file name (a branch "docs" beside a folder "docs") is
    // still read as the revision. reset takes no --end-of-options.
    git.run({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--") + ResetModes::rawValue(mode),
             GitArguments::revision(git, target), QStringLiteral("--")});
}

void Repository::reset(const QString& target, ResetMode mode, const ResetPreview& shown) const {
    const QString nothing =
        QStringLiteral(" changed after the reset was shown, so nothing was reset. Look at it again.");
    if (headCommit(git) != shown.head)
        throw PlainError(currentBranch().value_or(QStringLiteral("HEAD")) + nothing);
    if (mode == ResetMode::hard) {
        const QSet<QString> listed(shown.uncommitted.cbegin(), shown.uncommitted.cend());
        for (const QString& path : overwrittenFiles(*this, git, target))
            if (!listed.contains(path)) throw PlainError(path + nothing);
    }
    reset(target, mode);
}

} // namespace corvask
