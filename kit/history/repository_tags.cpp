#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/git/git_output.h"
#include "kit/git/git_questions.h"

namespace corvask {

namespace {

const QString tagsFolder = QStringLiteral("refs/tags/");

QString tagRef(const QString& name) {
    return tagsFolder + name;
}

} // namespace

void Repository::createTag(const QString& name, const QString& target, const QString& message) const {
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty()) {
        git.run({QStringLiteral("tag"), GitArguments::endOfOptions(), name, target});
        return;
    }
    // Verbatim: git's default clean-up would drop every line that starts with "#", and a message
    // such as "#42 fixed" would be lost.
    git.run({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("--cleanup=verbatim"),
             QStringLiteral("-m"), trimmed, GitArguments::endOfOptions(), name, target});
}

void Repository::pushTag(const QString& name, const QString& remote) const {
    git.run({QStringLiteral("push"), GitArguments::endOfOptions(), remote, tagRef(name)});
}

void Repository::deleteTag(const QString& name, const std::optional<QString>& remote,
                           const QString& shownCommit) const {
    // The tag's own object and the commit it names, read together (full names, which no option
    // starts like; this rev-parse would echo --end-of-options): a tag moved since it was shown
    // stays, here and on the remote.
    QString object;
    if (!shownCommit.isEmpty()) {
        const QStringList read = GitOutput::lines(
            git.run({QStringLiteral("rev-parse"), tagRef(name), tagRef(name) + QStringLiteral("^{}")}));
        if (read.size() != 2 || read[1] != shownCommit) throw BranchMoved(name, std::nullopt);
        object = read[0];
    }
    // When the remote refuses, the local tag stays.
    if (remote)
        git.run({QStringLiteral("push"), QStringLiteral("--delete"), GitArguments::endOfOptions(), *remote,
                 tagRef(name)});
    if (object.isEmpty()) {
        git.run({QStringLiteral("tag"), QStringLiteral("-d"), GitArguments::endOfOptions(), name});
        return;
    }
    try {
        git.run({QStringLiteral("update-ref"), QStringLiteral("-d"), tagRef(name), object});
    } catch (const GitError&) {
        if (GitQuestions::succeeds(git, {QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                         QStringLiteral("--quiet"), tagRef(name)}))
            throw BranchMoved(name, std::nullopt);
        throw;
    }
}

QSet<QString> Repository::remoteTagNames(const QString& remote) const {
    const QString output = git.run({QStringLiteral("ls-remote"), QStringLiteral("--tags"),
                                    QStringLiteral("--refs"), GitArguments::endOfOptions(), remote});
    QSet<QString> names;
    for (const QString& line : GitOutput::lines(output)) {
        const QStringList pieces = line.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
        if (!pieces.isEmpty()) names.insert(pieces.last().mid(tagsFolder.size()));
    }
    return names;
}

bool Repository::isValidTagName(const QString& name) const {
    // git refuses a tag name that starts with "-" although the ref name itself would pass.
    if (name.isEmpty() || name.startsWith(QLatin1Char('-'))) return false;
    try {
        git.run({QStringLiteral("check-ref-format"), tagRef(name)});
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace corvask
