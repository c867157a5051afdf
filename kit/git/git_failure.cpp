/*
 * Maps the text of a failed git command to advice for the user by searching it for known English
 * phrases. The search depends on git running in an untranslated locale, which the request builder
 * sets. A missing git is looked for first, then the phrase table from top to bottom, and the first
 * hit decides the sentence.
 */
#include "kit/git/git_failure.h"

#include "kit/git/git_error.h"

#include <array>
#include <utility>

namespace corvask::GitFailure {

// The header's extern declaration gives this constant external linkage; a namespace-scope const
// would otherwise be private to its source file.
const QString notInstalled = QStringLiteral("Git is not installed. Install git, then try again.");

namespace {

// What /usr/bin/env and the shell print when git is not on the PATH.
const std::array missingToolPhrases{
    QStringLiteral("/usr/bin/env: 'git': No such file or directory"),
    QStringLiteral("/usr/bin/env: ‘git’: No such file or directory"),
};

// Order matters where one message holds several phrases: a refused merge can say both "would be
// overwritten by" and "Please commit your changes or stash them", and the earlier entry wins. Keep
// the count equal to the entries, since a larger one adds pairs with an empty phrase, which every
// text contains.
const std::array<std::pair<QString, QString>, 11> phrases{{
    {QStringLiteral("Dirty index"),
     QStringLiteral("There are staged changes. Commit or stash them first, then try again.")},
    {QStringLiteral("Please commit your changes or stash them"),
     QStringLiteral("There are uncommitted changes in the way. Commit or stash them first, then try again.")},
    {QStringLiteral("would be overwritten by"),
     QStringLiteral("Uncommitted changes to these files would be overwritten. Commit or stash them first, "
                    "then try again.")},
    {QStringLiteral("nothing to commit"), QStringLiteral("There is nothing to commit.")},
    {QStringLiteral("no changes added to commit"),
     QStringLiteral("Nothing is staged. Stage the changes to commit first.")},
    {QStringLiteral("Author identity unknown"),
     QStringLiteral("Git does not know who you are. Set user.name and user.email in your Git config.")},
    {QStringLiteral("gpg failed to sign"),
     QStringLiteral("Git could not sign the commit. Check your signing key, or turn off commit.gpgsign.")},
    {QStringLiteral("Couldn't load public key"),
     QStringLiteral("Git could not sign the commit. Check user.signingkey, or turn off commit.gpgsign.")},
    {QStringLiteral("Could not read from remote repository"),
     QStringLiteral(
         "The remote could not be reached. Check the URL and that your SSH key or credentials work for it.")},
    {QStringLiteral("non-fast-forward"),
     QStringLiteral("The remote has commits this branch does not. Pull or sync first, then push.")},
    {QStringLiteral("Updates were rejected"),
     QStringLiteral("The remote has commits this branch does not. Pull or sync first, then push.")},
}};

} // namespace

std::optional<QString> message(const std::exception& error) {
    const auto* git = dynamic_cast<const GitError*>(&error);
    if (!git) return std::nullopt;
    // Both streams are searched because git commit reports "nothing to commit" on standard output.
    // The line feed keeps a phrase from matching across the seam.
    const QString text = git->stderrText + QLatin1Char('\n') + git->stdoutText;
    for (const QString& phrase : missingToolPhrases)
        if (text.contains(phrase)) return notInstalled;
    for (const auto& [phrase, sentence] : phrases)
        if (text.contains(phrase)) return sentence;
    return std::nullopt;
}

} // namespace corvask::GitFailure
