#include "kit/git/git.h"

#include "kit/process/child_process.h"
#include "kit/process/git_variables.h"
#include "kit/process/shell_environment.h"

namespace corvask {

const QStringList& Git::fixedPrefix() {
    // What the parsers and the patch builder rely on, whatever the user's configuration says:
    // log.showSignature would add lines to parsed log output; diff.suppressBlankEmpty would print
    // blank context lines as empty lines, which the diff parser skips; a colour setting of one
    // command beats color.ui; messages go in and come out as UTF-8; patches keep their
    // a/ and b/ prefixes and three lines of context, which line staging and `git am` need.
    static const QStringList prefix = [] {
        QStringList list{QStringLiteral("git")};
        for (const char* setting :
             {"core.quotepath=false", "color.ui=false", "log.showSignature=false",
              "diff.suppressBlankEmpty=false", "color.diff=false", "color.status=false", "color.branch=false",
              "color.grep=false", "color.showBranch=false", "color.interactive=false", "color.remote=false",
              "color.push=false", "color.transport=false", "color.advice=false",
              "i18n.logOutputEncoding=UTF-8", "i18n.commitEncoding=UTF-8", "diff.noprefix=false",
              "diff.mnemonicPrefix=false", "diff.context=3"})
            list << QStringLiteral("-c") << QString::fromLatin1(setting);
        return list;
    }();
    return prefix;
}

QString Git::run(const QStringList& arguments, const std::optional<QString>& input,
                 const Environment& environment) const {
    std::optional<QByteArray> bytes;
    if (input) bytes = input->toUtf8();
    return QString::fromUtf8(runData(arguments, bytes, environment));
}

QByteArray Git::runData(const QStringList& arguments, const std::optional<QByteArray>& input,
                        const Environment& environment) const {
    return runSynchronously(arguments, dir, input, environment);
}

void Git::runStreaming(const QStringList& arguments, const std::function<void(QByteArrayView)>& onOutput,
                       const Environment& environment) const {
    runSynchronously(arguments, dir, std::nullopt, environment, onOutput);
}

QByteArray Git::runSynchronously(const QStringList& arguments, const QString& directory,
                                 const std::optional<QByteArray>& input, const Environment& environment,
                                 const std::function<void(QByteArrayView)>& onOutput) {
    // A program's arguments end at a NUL: a pasted name "a\0b" would reach git as "a" and act on it.
    for (const QString& argument : arguments)
        if (argument.contains(QChar(0)))
            throw GitError(arguments, 128,
                           QStringLiteral("fatal: '%1' holds a NUL character, which git does not take\n")
                               .arg(QString(argument).replace(QChar(0), QStringLiteral("\\0"))),
                           QString());
    // Variables that a hook or a shell of another repository exported would send every command
    // there; only a caller's own (a snapshot's temporary index) may name another place.
    Environment env = GitVariables::withoutLocal(ShellEnvironment::current());
    // gettext reads LANGUAGE before LC_ALL: git would answer in the user's language and its failures
    // would match none of the known phrases.
    env.remove(QStringLiteral("LANGUAGE"));
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    env.insert(QStringLiteral("GIT_OPTIONAL_LOCKS"), QStringLiteral("0"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());

    ChildProcessRequest request;
    request.program = QStringLiteral("/usr/bin/env");
    request.arguments = fixedPrefix() + arguments;
    request.directory = directory;
    request.environment = std::move(env);
    request.input = input;
    request.onOutput = onOutput;
    ChildProcessResult result = ChildProcess::run(request);
    if (result.exitStatus != 0)
        throw GitError(arguments, result.exitStatus, QString::fromUtf8(result.standardError),
                       QString::fromUtf8(result.standardOutput));
    return std::move(result.standardOutput);
}

} // namespace corvask
