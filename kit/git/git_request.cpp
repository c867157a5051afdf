#include "kit/git/git_request.h"

#include "kit/git/git.h"
#include "kit/process/git_variables.h"
#include "kit/process/shell_environment.h"

namespace corvask {

ChildProcessRequest GitRequest::make(const QStringList& arguments, const QString& directory,
                                     const Environment& environment) {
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
    request.arguments = Git::fixedPrefix() + arguments;
    request.directory = directory;
    request.environment = std::move(env);
    return request;
}

void GitRequest::check(const QStringList& arguments, const ChildProcessResult& result) {
    if (result.exitStatus != 0)
        throw GitError(arguments, result.exitStatus, QString::fromUtf8(result.standardError),
                       QString::fromUtf8(result.standardOutput));
}

} // namespace corvask
