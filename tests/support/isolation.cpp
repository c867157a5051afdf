/*
 * Builds a throwaway home folder and points the process's environment at it, so that the programs
 * a test starts inherit it. isolate() does this once: it lays out the folders, writes the git
 * configuration, sets and clears variables, and captures the result last. home() then gives the
 * folder's path, and writeScript() can add fake tools anywhere.
 */
#include "support/isolation.h"

#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>

namespace corvask::testing {

namespace {
// Null until isolate() runs, which home() reports as an empty path; an exit handler deletes it.
QTemporaryDir* homeFolder = nullptr;
}

void useGitAlone(const QString& folder) {
    // Looked up before PATH changes, since afterwards only the link's folder is searched.
    const QString git = QStandardPaths::findExecutable(QStringLiteral("git"));
    if (git.isEmpty() || !QFile::link(git, folder + QStringLiteral("/git"))) qFatal("cannot link git");
    qputenv("PATH", folder.toUtf8());
}

QString home() {
    return homeFolder ? homeFolder->path() : QString();
}

void isolate() {
    if (homeFolder) return;
    homeFolder = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/corvask-test-XXXXXX"));
    std::atexit([] { delete homeFolder; });
    const QString root = homeFolder->path();
    for (const char* folder : {".config", ".local/share", ".cache", "runtime"})
        QDir(root).mkpath(QString::fromUtf8(folder));
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString gitConfig = root + QStringLiteral("/.gitconfig");
    QFile config(gitConfig);
    config.open(QIODevice::WriteOnly);
    // Git by default refuses the file protocol when it clones submodules, so it is allowed here
    // for local repositories.
    config.write("[user]\n\tname = Test User\n\temail = test@example.com\n"
                 "[init]\n\tdefaultBranch = main\n"
                 "[commit]\n\tgpgSign = false\n[tag]\n\tgpgSign = false\n"
                 "[protocol \"file\"]\n\tallow = always\n"
                 "[advice]\n\tdetachedHead = false\n");
    config.close();

    // With both dates and the identity fixed, the same tree, parents and message give the same
    // commit hash on each run.
    auto set = [](const char* name, const QString& value) { qputenv(name, value.toUtf8()); };
    set("HOME", root);
    set("XDG_CONFIG_HOME", root + QStringLiteral("/.config"));
    set("XDG_DATA_HOME", root + QStringLiteral("/.local/share"));
    set("XDG_CACHE_HOME", root + QStringLiteral("/.cache"));
    set("GIT_CONFIG_NOSYSTEM", QStringLiteral("1"));
    set("GIT_CONFIG_GLOBAL", gitConfig);
    set("GIT_AUTHOR_DATE", QStringLiteral("@1700000000 +0000"));
    set("GIT_COMMITTER_DATE", QStringLiteral("@1700000000 +0000"));
    set("SHELL", QStringLiteral("/bin/sh"));
    // An inherited GIT_DIR or GIT_INDEX_FILE, as in a run started from a git hook, would point git
    // at another repository.
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_EDITOR",
                             "GIT_SEQUENCE_EDITOR", "EDITOR", "VISUAL", "GIT_ASKPASS", "SSH_ASKPASS"})
        qunsetenv(name);
    // Comes last so that the captured environment holds the changes above.
    ShellEnvironment::useFixed(ProcessEnvironment::current());
}

QString writeScript(const QString& folder, const QString& name, const QByteArray& body) {
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(body);
    // Closing flushes the buffered text, and Linux can refuse to run a file still open for
    // writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace corvask::testing
