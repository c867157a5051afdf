/*
 * Replaces a revision that begins with a dash by the name or hash git resolves it to, so that it
 * cannot be read as an option. Other revisions pass through without running git.
 */
#include "kit/git/git_arguments.h"

#include "kit/git/git.h"
#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"

namespace corvask::GitArguments {

namespace {

QString resolved(const Git& git, const QString& name) {
    // An ambiguous name gives no full name; its hash is then the one git would pick.
    const std::optional<QString> full = GitQuestions::answer(
        git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
              QStringLiteral("--symbolic-full-name"), endOfOptions(), name});
    if (full && full->startsWith(QLatin1String("refs/"))) return *full;
    // Throws when git cannot resolve the name, so the unresolved text is not handed back.
    return GitOutput::trimmingLineBreaks(
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), endOfOptions(), name}));
}

} // namespace

QString revision(const Git& git, const QString& revision) {
    if (!revision.startsWith(QLatin1Char('-'))) return revision;
    const qsizetype dots = revision.indexOf(QLatin1String(".."));
    if (dots < 0) return resolved(git, revision);
    // Only the left end can begin the argument, so the rest stays as given: for a branch "-x",
    // "-x..main" becomes "refs/heads/-x..main".
    return resolved(git, revision.left(dots)) + revision.mid(dots);
}

} // namespace corvask::GitArguments
