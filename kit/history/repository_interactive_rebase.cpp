#include "kit/git/repository.h"

#include "kit/git/git_arguments.h"
#include "kit/git/shell_path.h"
#include "kit/history/rebase_step.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

namespace corvask {

namespace {

void writeAtomically(const QString& path, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw PlainError(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
}

} // namespace

void Repository::interactiveRebase(const QString& base, const QList<RebaseStep>& steps) const {
    // git drops every commit the to-do list leaves out, so a short plan would lose work.
    bool counted = false;
    const int branchCommits = git.run({QStringLiteral("rev-list"), QStringLiteral("--count"),
                                       GitArguments::endOfOptions(), base + QStringLiteral("..HEAD")})
                                  .trimmed()
                                  .toInt(&counted);
    if (!counted || steps.size() < branchCommits)
        throw PlainError(
            QStringLiteral("The plan lists %1 of the %2 commits after the base, so git would drop the "
                           "others. Nothing changed.")
                .arg(steps.size())
                .arg(branchCommits));
    // Hashes go into to-do lines and shell commands, so nothing but hexadecimal digits may pass.
    static const QRegularExpression hash(QStringLiteral("^[0-9a-fA-F]{4,64}$"));
    for (const RebaseStep& step : steps) {
        if (!hash.match(step.hash).hasMatch())
            throw PlainError(QStringLiteral("\"%1\" is not a commit hash. Nothing changed.").arg(step.hash));
        if (step.action == RebaseStep::Action::reword && step.message.value_or(QString()).trimmed().isEmpty())
            throw PlainError(QStringLiteral("A reworded commit needs a message. Nothing changed."));
    }

    // A stopped rebase still reads its message files from the folder cleared below.
    if (rebaseState())
        throw PlainError(
            QStringLiteral("A rebase is already in progress. Finish or abort it first; nothing changed."));

    const QString folder = gitPath(QStringLiteral("corvask-rebase"));
    // A line break would end a to-do line early and run the rest as another command.
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')))
        throw PlainError(
            QStringLiteral("The repository's path holds a line break, which an interactive rebase "
                           "cannot use. Nothing changed."));
    QDir(folder).removeRecursively();
    QFile::remove(folder);
    if (!QDir().mkpath(folder)) throw PlainError(QStringLiteral("Could not create %1.").arg(folder));

    QStringList lines;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const RebaseStep& step = steps[i];
        if (step.action != RebaseStep::Action::reword) {
            lines << RebaseStep::rawValue(step.action) + QLatin1Char(' ') + step.hash;
            continue;
        }
        // A pick and an amend from a file: "reword" would open an editor. Whitespace cleanup keeps
        // lines that start with "#". The amend runs only while HEAD is that pick (same author, time
        // and message): a pick skipped after a conflict leaves the commit before it in HEAD.
        const QString messageFile = folder + QStringLiteral("/message-") + QString::number(i);
        writeAtomically(messageFile, step.message.value_or(QString()));
        const QString show = QStringLiteral("git -c log.showSignature=false show -s --format=") +
                             ShellPath::singleQuoted(QStringLiteral("%an%n%ae%n%at%n%B")) + QLatin1Char(' ');
        lines << QStringLiteral("pick ") + step.hash;
        lines << QStringLiteral("exec if test \"$(") + show + QStringLiteral("HEAD)\" = \"$(") + show +
                     step.hash +
                     QStringLiteral(
                         ")\"; then git commit --amend --quiet --allow-empty --cleanup=whitespace -F ") +
                     ShellPath::singleQuoted(messageFile) + QStringLiteral("; fi");
    }
    const QString todo = folder + QStringLiteral("/todo");
    writeAtomically(todo, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    git.run({QStringLiteral("rebase"), QStringLiteral("-i"), QStringLiteral("--autostash"),
             GitArguments::endOfOptions(), base},
            std::nullopt,
            {{QStringLiteral("GIT_SEQUENCE_EDITOR"), QStringLiteral("cp ") + ShellPath::singleQuoted(todo)},
             {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}});
    // On a stop the folder stays: the exec lines still read their message files.
    QDir(folder).removeRecursively();
}

} // namespace corvask
