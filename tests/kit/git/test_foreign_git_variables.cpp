/*
 * Runs real Git work on repository A while the environment names repository B, as it would inside
 * a hook of B. The foreign variables are placed in the process environment, the fixed login
 * environment or both; then A is read, staged, snapshotted and partly discarded. Afterwards the
 * variables are removed and both repositories are inspected. Two further tests cover the list of
 * variables that GitVariables removes. The environment is shared by the whole process, so
 * cleanup() has to restore it after each test.
 */
#include "kit/git/repository.h"
#include "kit/process/git_variables.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// Keeps the order in which the repository reports its entries, since the caller compares whole
// lists.
QStringList changedPaths(const Repository& repository) {
    QStringList paths;
    for (const FileChanges& entry : repository.changes(DiffScope::uncommitted))
        paths << entry.path();
    return paths;
}

// The variables a hook of repository B runs with.
Environment pointingAt(const TempRepo& other) {
    // Git prefers these variables to the repository it finds from the working directory, so
    // starting it in A's folder would not be enough to keep it off B.
    return {{QStringLiteral("GIT_DIR"), other.file(QStringLiteral(".git"))},
            {QStringLiteral("GIT_WORK_TREE"), other.path()},
            {QStringLiteral("GIT_INDEX_FILE"), other.file(QStringLiteral(".git/index"))}};
}

} // namespace

// Started from a hook or a shell of another repository, the program still works on its own.
class ForeignGitVariablesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // variables set with qputenv do not reach the next row. The names are unset first, and only
    // then is the current environment taken as the fixed one.
    void cleanup() {
        for (const QString& name : GitVariables::local())
            qunsetenv(name.toUtf8().constData());
        ShellEnvironment::useFixed(ProcessEnvironment::current());
    }

    void readingStagingAndDiscardingActOnTheOpenRepository_data() {
        QTest::addColumn<bool>("inProcess");
        QTest::addColumn<bool>("inLogin");
        QTest::newRow("this process's environment") << true << false;
        QTest::newRow("the login shell's environment") << false << true;
        QTest::newRow("both") << true << true;
    }
    void readingStagingAndDiscardingActOnTheOpenRepository() {
        QFETCH(bool, inProcess);
        QFETCH(bool, inLogin);
        TempRepo a, b;
        a.commitFile(QStringLiteral("a.txt"), "one\ntwo\n");
        b.commitFile(QStringLiteral("b.txt"), "one\ntwo\n");
        a.write(QStringLiteral("a.txt"), "one\nTWO\n");
        a.write(QStringLiteral("untracked"), "new\n");
        b.write(QStringLiteral("b.txt"), "one\nzwei\n");
        // Recorded before the foreign variables are set, as the reference for the comparison at
        // the end.
        const QString bIndex = b.git({QStringLiteral("ls-files"), QStringLiteral("--stage")});

        const Environment foreign = pointingAt(b);
        if (inProcess)
            for (auto it = foreign.cbegin(); it != foreign.cend(); ++it)
                qputenv(it.key().toUtf8().constData(), it.value().toUtf8());
        Environment login = ProcessEnvironment::current();
        // Entries of the foreign set replace those of the same name already in the login
        // environment.
        if (inLogin) login.insert(foreign);
        ShellEnvironment::useFixed(login);

        const Repository repository = a.repository();
        QCOMPARE(changedPaths(repository),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("untracked")}));

        // Staging writes the index, the file that GIT_INDEX_FILE redirects. Were the variable
        // obeyed, the entry would land in B's index and the final comparison would fail.
        repository.stage(changesOf(repository, QStringLiteral("untracked")));
        // A tree written from B's index would list b.txt and not a.txt.
        const QString tree = repository.snapshotTree();
        QVERIFY(a.git({QStringLiteral("ls-tree"), QStringLiteral("--name-only"), tree})
                    .contains(QStringLiteral("a.txt")));

        const FileChanges changes = changesOf(repository, QStringLiteral("a.txt"));
        QVERIFY(repository.discardLines(changes, LineSelection{{0, 1}, {0, 2}}));
        QCOMPARE(a.read(QStringLiteral("a.txt")), QByteArray("one\ntwo\n"));

        // B's index and work tree are as they were.
        ShellEnvironment::useFixed(ProcessEnvironment::current());
        // Called by hand here because the checks below run git themselves and would otherwise look
        // at B through the variables still set.
        cleanup();
        QCOMPARE(b.git({QStringLiteral("ls-files"), QStringLiteral("--stage")}), bIndex);
        QCOMPARE(b.read(QStringLiteral("b.txt")), QByteArray("one\nzwei\n"));
        // Only the staged file differs from HEAD in A's index: neither the snapshot nor the
        // discard left anything else there.
        QCOMPARE(a.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
                 QStringLiteral("untracked\n"));
    }

    void cleaningKeepsEverythingElse() {
        // The names ending in _0 are numbered by the count variable, so no finite list can hold
        // them all, yet they must go too. The author name starts with GIT_ as well but does not
        // tie git to a repository, so it stays.
        const Environment cleaned = GitVariables::withoutLocal(
            {{QStringLiteral("GIT_DIR"), QStringLiteral("/b/.git")},
             {QStringLiteral("GIT_CONFIG_PARAMETERS"), QStringLiteral("'core.bare'='true'")},
             {QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("1")},
             {QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("core.worktree")},
             {QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("/b")},
             {QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ann")},
             {QStringLiteral("PATH"), QStringLiteral("/usr/bin")}});
        QCOMPARE(cleaned, (Environment{{QStringLiteral("GIT_AUTHOR_NAME"), QStringLiteral("Ann")},
                                       {QStringLiteral("PATH"), QStringLiteral("/usr/bin")}}));
    }

    void theListIsTheInstalledGitsOwn() {
        // When git learns another one, the list must learn it too.
        const QStringList named = TempRepo()
                                      .git({QStringLiteral("rev-parse"), QStringLiteral("--local-env-vars")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The check runs one way only: each name git prints must be listed, while the list may
        // hold more names than the installed git knows. The missing name becomes the failure
        // message.
        for (const QString& name : named)
            QVERIFY2(GitVariables::local().contains(name), qPrintable(name));
    }
};

CORVASK_TEST_MAIN(ForeignGitVariablesTest)
#include "test_foreign_git_variables.moc"
