/*
 * Runs real git processes through the runner and checks the whole path of a call: arguments and
 * environment go in, input is fed, output is collected or streamed, and a failure becomes an
 * exception. Small shell aliases in a temporary repository stand in for commands that must print
 * exact bytes, fail with a chosen status or wait. A git that starts and fails raises GitError with
 * its status and both streams, while a folder that has gone raises LaunchError. The last tests run
 * several processes at once, where full pipes or inherited descriptors could block a run.
 */
#include "kit/git/git.h"
#include "kit/git/git_error.h"
#include "kit/git/repository.h"
#include "kit/process/byte_text.h"
#include "kit/process/child_process.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtConcurrent>

using namespace corvask;
using corvask::testing::TempRepo;

class GitRunnerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void streamedOutputArrivesWhole() {
        TempRepo repo;
        QByteArray big;
        // 300000 bytes is well above the usual 64 KiB pipe buffer, so the output cannot arrive in
        // a single piece.
        for (int line = 0; big.size() < 300000; ++line)
            big += "line " + QByteArray::number(line) + '\n';
        repo.commitFile(QStringLiteral("big.txt"), big);
        const QStringList arguments{QStringLiteral("cat-file"), QStringLiteral("blob"),
                                    QStringLiteral("HEAD:big.txt")};
        QByteArray streamed;
        int pieces = 0;
        repo.repository().git.runStreaming(arguments, [&](QByteArrayView bytes) {
            // The view is copied into the array at once. Joined in the order of arrival, the
            // pieces must equal the blob byte for byte.
            streamed += bytes;
            ++pieces;
        });
        QCOMPARE(streamed, big);
        QVERIFY(pieces > 1);
        // Streaming reports failure like the other calls do: the status still raises GitError,
        // although the callback has nothing to collect.
        QVERIFY_THROWS_EXCEPTION(
            GitError, repo.repository().git.runStreaming(
                          {QStringLiteral("cat-file"), QStringLiteral("blob"), QStringLiteral("HEAD:none")},
                          [](QByteArrayView) {}));
    }

    void errorCarriesExactFieldsAndRepairedText() {
        TempRepo repo;
        // A script alias that writes known bytes, including an ill-formed UTF-8 sequence, and fails.
        repo.git({QStringLiteral("config"), QStringLiteral("alias.fail"),
                  QStringLiteral("!printf 'out\\377\\n'; printf '  bad \\377 thing\\n' >&2; exit 3")});
        try {
            repo.repository().git.run({QStringLiteral("fail"), QStringLiteral("x")});
            QFAIL("no error");
        } catch (const GitError& error) {
            QCOMPARE(error.arguments, QStringList({QStringLiteral("fail"), QStringLiteral("x")}));
            QCOMPARE(error.status, 3);
            // The stored streams have the bad byte replaced by U+FFFD but keep their spaces and
            // newlines. Only errorDescription() trims.
            QCOMPARE(error.stdoutText, QString::fromUtf8("out\uFFFD\n"));
            QCOMPARE(error.stderrText, QString::fromUtf8("  bad \uFFFD thing\n"));
            QCOMPARE(error.errorDescription(), QString::fromUtf8("bad \uFFFD thing"));
        }
    }

    void descriptionFallsBackWhenStandardErrorIsBlank() {
        TempRepo repo;
        try {
            repo.git({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD~")});
            QFAIL("no error");
        } catch (const GitError& error) {
            QVERIFY(error.status != 0);
        }
        // Standard error that holds only white space counts as blank, so the description is built
        // from the command and the status.
        const GitError blank({QStringLiteral("symbolic-ref")}, 1, QStringLiteral(" \n\t\n"), {});
        QCOMPARE(blank.errorDescription(), QStringLiteral("git symbolic-ref failed (1)"));
        const GitError none({}, 2, {}, {});
        // Without arguments the place of the command stays empty, hence the two spaces.
        QCOMPARE(none.errorDescription(), QStringLiteral("git  failed (2)"));
    }

    void successIgnoresStandardErrorAndKeepsRawBytes() {
        TempRepo repo;
        repo.git({QStringLiteral("config"), QStringLiteral("alias.noisy"),
                  QStringLiteral("!printf 'warn\\n' >&2; printf 'a\\377b'")});
        // The alias writes a warning but ends with status 0. Success is judged by the status
        // alone, and the warning must not mix into the output.
        const Git git(repo.path());
        QCOMPARE(git.runData({QStringLiteral("noisy")}), QByteArray("a\377b"));
        // As text the byte is kept, and shown as U+FFFD.
        const QString text = git.run({QStringLiteral("noisy")});
        // Text returned by run() can be turned back into the original bytes, unlike the texts in
        // GitError. It has to pass through ByteText::shown before it is displayed.
        QCOMPARE(ByteText::encode(text), QByteArray("a\377b"));
        QCOMPARE(ByteText::shown(text), QString::fromUtf8("a\uFFFDb"));
    }

    void inputIsFedOnStandardInput() {
        TempRepo repo;
        const Git git(repo.path());
        const QString hash =
            git.run({QStringLiteral("hash-object"), QStringLiteral("--stdin")}, QStringLiteral("hello\n"));
        // The blob id of "hello" with its newline. A lost or added byte on the way to git would
        // give another id.
        QCOMPARE(hash.trimmed(), QStringLiteral("ce013625030ba8dba906f756967f9e9ca394464a"));
        // Empty input is present input: a pipe that ends at once.
        QCOMPARE(git.run({QStringLiteral("hash-object"), QStringLiteral("--stdin")}, QString()).trimmed(),
                 QStringLiteral("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"));
        // Absent input reads /dev/null.
        QCOMPARE(git.run({QStringLiteral("hash-object"), QStringLiteral("--stdin")}).trimmed(),
                 QStringLiteral("e69de29bb2d1d6434b8b29ae775ad8c2e48c5391"));
        // A large input that git reads whole.
        const QByteArray big(8 << 20, 'x');
        const QString bigHash =
            QString::fromUtf8(git.runData({QStringLiteral("hash-object"), QStringLiteral("--stdin")}, big))
                .trimmed();
        QCOMPARE(bigHash.size(), 40);
    }

    void environmentPrecedence() {
        TempRepo repo;
        // Prints four variables with bars between them, so an unset one shows as an empty field.
        repo.git({QStringLiteral("config"), QStringLiteral("alias.showenv"),
                  QStringLiteral("!printf '%s|%s|%s|%s' \"$LC_ALL\" \"$GIT_TERMINAL_PROMPT\" "
                                 "\"$GIT_OPTIONAL_LOCKS\" \"$CORVASK_X\"")});
        const Git git(repo.path());
        // The runner's own defaults: a fixed locale for output that can be parsed, no terminal
        // prompts, and no optional locks, such as the one status takes to refresh the index.
        QCOMPARE(git.run({QStringLiteral("showenv")}), QStringLiteral("C.UTF-8|0|0|"));
        // The caller's LC_ALL replaces the default, and its new variable is added. The two
        // defaults it does not name stay at 0.
        QCOMPARE(git.run({QStringLiteral("showenv")}, std::nullopt,
                         {{QStringLiteral("LC_ALL"), QStringLiteral("C")},
                          {QStringLiteral("CORVASK_X"), QStringLiteral("y")}}),
                 QStringLiteral("C|0|0|y"));
    }

    void callerPrefixStaysAndOursIsHidden() {
        TempRepo repo;
        try {
            repo.repository().git.run(
                {QStringLiteral("-c"), QStringLiteral("a.b=c"), QStringLiteral("no-such-command")});
            QFAIL("no error");
        } catch (const GitError& error) {
            // The error lists what the caller passed, including its own -c pair, but not the
            // options the runner puts in front.
            QCOMPARE(error.arguments, QStringList({QStringLiteral("-c"), QStringLiteral("a.b=c"),
                                                   QStringLiteral("no-such-command")}));
        }
        // The fixed prefix keeps a user's configuration out of parsed output.
        QVERIFY(Git::fixedPrefix().contains(QStringLiteral("log.showSignature=false")));
    }

    // A repository folder deleted or renamed while open: the failure names the folder, not the
    // program that could not start in it.
    void missingDirectoryIsALaunchErrorThatSaysSo() {
        // Held by pointer so that the repository can be removed in the middle of the test. The
        // path is copied first because it is needed after that.
        auto gone = std::make_unique<TempRepo>();
        const QString path = gone->path();
        const Git git(path);
        // Proves that this same Git object worked while the folder existed, so the later failure
        // comes from the missing folder alone.
        git.run({QStringLiteral("status")});
        gone.reset();
        try {
            git.run({QStringLiteral("status")});
            QFAIL("ran");
        } catch (const LaunchError& error) {
            QCOMPARE(error.errorDescription(), QStringLiteral("The folder %1 no longer exists.").arg(path));
        }
    }

    // An argument ends at a NUL on its way to git; one that holds a NUL is refused before anything
    // runs, so a pasted "topic\0x" never makes a branch or tag "topic".
    void argumentsWithANulAreRefusedBeforeGitRuns() {
        TempRepo repo;
        // A commit is needed first: without one, git could not make a branch or tag at all, and
        // the check at the end would prove nothing.
        repo.commitFile(QStringLiteral("f"), "f\n");
        // Joined from parts, as a conversion from a plain C string would end at the NUL.
        const QString name = QStringLiteral("topic") + QChar(0) + QStringLiteral("x");
        const QList<QStringList> commands{
            {QStringLiteral("branch"), name},
            {QStringLiteral("tag"), name},
            {QStringLiteral("check-ref-format"), QStringLiteral("refs/tags/") + name}};
        for (const QStringList& command : commands) {
            try {
                repo.git(command);
                QFAIL(qPrintable(command.first()));
            } catch (const GitError& error) {
                // Only the end of the message is compared, since the third command has
                // "refs/tags/" before the name. The NUL is shown as the two characters \0.
                QVERIFY2(error.errorDescription().endsWith(
                             QStringLiteral("topic\\0x' holds a NUL character, which git does not take")),
                         qPrintable(error.errorDescription()));
            }
        }
        // The validity check answers false and does not let the exception out.
        QVERIFY(!repo.repository().isValidTagName(name));
        QCOMPARE(repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)")}),
                 QStringLiteral("refs/heads/main\n"));
    }

    void credentialPromptFailsInsteadOfHanging() {
        TempRepo repo;
        // A server that never answers would hang; an https URL needing credentials must fail fast.
        repo.git({QStringLiteral("config"), QStringLiteral("credential.helper"), QString()});
        try {
            repo.git({QStringLiteral("ls-remote"), QStringLiteral("https://127.0.0.1:1/none.git")});
            QFAIL("no error");
        } catch (const GitError& error) {
            QVERIFY(error.status != 0);
        }
        // No controlling terminal: a command that would open /dev/tty cannot reach one.
        repo.git({QStringLiteral("config"), QStringLiteral("alias.tty"),
                  QStringLiteral("!( : </dev/tty ) 2>/dev/null && echo has-tty || echo no-tty")});
        QCOMPARE(repo.git({QStringLiteral("tty")}).trimmed(), QStringLiteral("no-tty"));
    }

    void concurrentRunsWithLargeOutputsFinish() {
        TempRepo repo;
        QByteArray content;
        // About 1 MB for each run, far more than a pipe holds, so every run has to be drained
        // while the others are active.
        for (int i = 0; i < 40000; ++i)
            content += "line " + QByteArray::number(i) + " of a large file\n";
        repo.commitFile(QStringLiteral("big.txt"), content);
        const Git git(repo.path());
        QList<QFuture<QByteArray>> runs;
        for (int i = 0; i < 16; ++i)
            runs << QtConcurrent::run([git] {
                return git.runData(
                    {QStringLiteral("cat-file"), QStringLiteral("-p"), QStringLiteral("HEAD:big.txt")});
            });
        // result() waits for the run and rethrows an exception from its thread, so a failed run
        // fails the test.
        for (auto& run : runs)
            QCOMPARE(run.result(), content);
    }

    void pipesDoNotLeakIntoOtherChildren() {
        // A slow run must not hold a concurrent run's pipes open: a quick run ends while the slow one
        // still waits for its gate (which opens by itself after a minute, against a hang).
        TempRepo repo;
        // The two marker files live outside the repository: the alias creates "started" once it
        // runs and loops until "gate" exists.
        QTemporaryDir folder;
        const QString started = folder.filePath(QStringLiteral("started"));
        const QString gate = folder.filePath(QStringLiteral("gate"));
        repo.git({QStringLiteral("config"), QStringLiteral("alias.slow"),
                  QStringLiteral("!touch '%1'; i=0; while [ ! -e '%2' ] && [ $i -lt 1200 ]; do sleep 0.05; "
                                 "i=$((i+1)); done")
                      .arg(started, gate)});
        const Git git(repo.path());
        auto slow = QtConcurrent::run([git] { return git.run({QStringLiteral("slow")}); });
        // Waits until the alias is really running. Without this the quick run could be over before
        // the slow one had started.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 60000);
        // A reader sees the end of a pipe only when every copy of its write end is closed. Had the
        // slow process inherited one, this call would return only after the gate opened.
        git.run({QStringLiteral("rev-parse"), QStringLiteral("--git-dir")});
        QVERIFY(!slow.isFinished());
        // Opening for writing creates the file, which lets the loop end. Waiting after that keeps
        // the repository and the folder in place until the slow process is done.
        QVERIFY(QFile(gate).open(QIODevice::WriteOnly));
        slow.waitForFinished();
    }
};

CORVASK_TEST_MAIN(GitRunnerTest)
#include "test_git_runner.moc"
