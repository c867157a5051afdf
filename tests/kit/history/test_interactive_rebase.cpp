/*
 * Runs interactive rebases through Repository against real git and checks the history, the
 * messages and what stays behind after a stop. A plan is a list of steps, oldest first, each with
 * a hash, an action and an optional message, and it is applied on top of a base commit. An editor
 * that leaves a mark is put in the environment before the first test, and the mark is looked for
 * after each one. Further tests cover refused plans, conflicts followed by abort, skip or
 * continue, and a folder whose name needs quoting.
 */
#include "kit/git/git_output.h"
#include "kit/git/repository.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_step.h"
#include "kit/process/environment.h"
#include "kit/process/shell_environment.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QDir>
#include <QTemporaryDir>

using namespace corvask;
using corvask::testing::TempRepo;

namespace {

// git lists the newest commit first, so the last step of a plan that leaves a commit comes first
// here, the reverse of the plan's order.
QStringList logSubjects(const TempRepo& repo, const QString& range) {
    return repo.git({QStringLiteral("log"), QStringLiteral("--format=%s"), range})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Leaving `message` out gives a step with no message, which is not the same as one with blank
// text; a reword is refused in both cases.
RebaseStep step(const QString& hash, RebaseStep::Action action, const std::optional<QString>& message = {}) {
    return RebaseStep{hash, action, message};
}

} // namespace

class InteractiveRebaseTest : public QObject {
    Q_OBJECT

    QTemporaryDir scripts;
    // Path of the file that the fake editor creates; it exists only once that editor has run.
    QString editorMark;

  private Q_SLOTS:
    // Qt Test calls this once, before the first test, so the editor is in place for every rebase
    // below.
    void initTestCase() {
        // An editor that leaves a mark and fails: the rebase must never start one.
        editorMark = scripts.filePath(QStringLiteral("editor-ran"));
        const QString editor = scripts.filePath(QStringLiteral("editor"));
        QFile file(editor);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The mark is made before the script fails, so a start of the editor shows even if the
        // failure itself is passed over.
        file.write("#!/bin/sh\ntouch '" + editorMark.toUtf8() + "'\nexit 1\n");
        file.close();
        // Without the execute bit the script could not start, and a rebase that tried to open an
        // editor would leave no mark.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        Environment environment = ProcessEnvironment::current();
        // git asks GIT_EDITOR for commit messages and GIT_SEQUENCE_EDITOR for the to-do list, so
        // both are needed to notice either kind of start.
        environment.insert(QStringLiteral("GIT_EDITOR"), editor);
        environment.insert(QStringLiteral("GIT_SEQUENCE_EDITOR"), editor);
        ShellEnvironment::useFixed(environment);
    }

    // Qt Test calls this after each test function, so a started editor is charged to the test that
    // caused it.
    void cleanup() { QVERIFY(!QFile::exists(editorMark)); }

    void actionsReadOnlyGitsVerbs() {
        QStringList words;
        // Each action goes to its word and back, so the two conversions cannot drift apart; the
        // collected words then pin both spelling and order.
        for (const RebaseStep::Action action : RebaseStep::allActions()) {
            words << RebaseStep::rawValue(action);
            QCOMPARE(RebaseStep::actionFromRawValue(words.last()), std::optional(action));
        }
        QCOMPARE(words,
                 QStringList({QStringLiteral("pick"), QStringLiteral("reword"), QStringLiteral("squash"),
                              QStringLiteral("fixup"), QStringLiteral("drop")}));
        // Words are matched with their letter case, and `edit`, though a verb git knows, is not
        // one of the actions here.
        QCOMPARE(RebaseStep::actionFromRawValue(QStringLiteral("Pick")), std::nullopt);
        QCOMPARE(RebaseStep::actionFromRawValue(QStringLiteral("edit")), std::nullopt);
    }

    // Six commits become three: d is moved to the front, a is reworded, b takes in c and f, and e
    // is dropped.
    void runsAPlanOfEveryAction() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("base"), "base\n", QStringLiteral("base"));
        QMap<QString, QString> hash;
        // Each commit adds a file of its own, so the steps can be reordered without a conflict.
        for (const char* name : {"a", "b", "c", "d", "e", "f"})
            hash[QLatin1String(name)] = repo.commitFile(QLatin1String(name), QByteArray(name) + "\n",
                                                        QStringLiteral("add ") + QLatin1String(name));
        repo.write(QStringLiteral("base"), "uncommitted\n"); // carried over by the autostash

        using A = RebaseStep::Action;
        // git's usual cleanup of an edited message removes lines that start with `#`; this text
        // has to arrive unchanged.
        const QString reworded = QStringLiteral("Reworded a\n\n# a line that stays\n");
        repo.repository().interactiveRebase(
            base,
            {step(hash[QStringLiteral("d")], A::pick), step(hash[QStringLiteral("a")], A::reword, reworded),
             step(hash[QStringLiteral("b")], A::pick), step(hash[QStringLiteral("c")], A::squash),
             step(hash[QStringLiteral("f")], A::fixup), step(hash[QStringLiteral("e")], A::drop)});

        QCOMPARE(
            logSubjects(repo, base + QStringLiteral("..HEAD")),
            QStringList({QStringLiteral("add b"), QStringLiteral("Reworded a"), QStringLiteral("add d")}));
        // The reworded commit is HEAD~1 because the commit made from b, c and f sits on top of it.
        // `%B` prints the message as stored and the log adds one line feed after it, hence the
        // extra one in the expected text.
        QCOMPARE(repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B"),
                           QStringLiteral("HEAD~1")}),
                 reworded + QLatin1Char('\n'));
        const QString squashed =
            repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%B")});
        // A squash joins its message to the commit before it, while a fixup gives up its message
        // and keeps its change: "add f" is gone but the file f is there.
        QVERIFY(squashed.contains(QStringLiteral("add c")));
        QVERIFY(!squashed.contains(QStringLiteral("add f")));
        QVERIFY(repo.exists(QStringLiteral("f")));
        QVERIFY(!repo.exists(QStringLiteral("e")));
        QCOMPARE(repo.read(QStringLiteral("base")), QByteArray("uncommitted\n"));
        // The folder in the git directory that holds the message files must be gone once the
        // rebase has run to its end.
        QVERIFY(!QFileInfo::exists(repo.repository().gitPath(QStringLiteral("corvask-rebase"))));
    }

    void refusesPlansThatWouldLoseWork() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("base"), "base\n", QStringLiteral("base"));
        const QString a = repo.commitFile(QStringLiteral("a"), "a\n", QStringLiteral("a"));
        const QString b = repo.commitFile(QStringLiteral("b"), "b\n", QStringLiteral("b"));
        using A = RebaseStep::Action;
        // The first plan leaves out b and the second leaves out both commits, which would silently
        // drop them from the branch; dropping has to be said with a drop step. The next two are
        // rewords with a blank message and with none.
        const QList<QList<RebaseStep>> plans{
            {step(a, A::pick)},
            {},
            {step(a, A::reword, QStringLiteral(" \n\n")), step(b, A::pick)},
            {step(a, A::reword), step(b, A::pick)},
            // Anything but a hash would reach the to-do list and the shell.
            {step(a + QStringLiteral("\nexec touch injected"), A::pick), step(b, A::pick)},
            {step(a + QStringLiteral(";touch injected"), A::reword, QStringLiteral("m")), step(b, A::pick)},
        };
        for (const QList<RebaseStep>& plan : plans) {
            QVERIFY_THROWS_EXCEPTION(PlainError, repo.repository().interactiveRebase(base, plan));
            // A refusal has to come before git starts: HEAD has not moved, no rebase is pending,
            // and the command hidden in a hash has not run.
            QCOMPARE(repo.head(), b);
            QCOMPARE(repo.repository().pendingOperation(), std::nullopt);
            QVERIFY(!repo.exists(QStringLiteral("injected")));
        }
    }

    // The commits rewrite the same line of one file, so picking "second" straight onto "base",
    // without "first" under it, must conflict.
    void conflictStopLeavesTheRebasePending() {
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        const QString first = repo.commitFile(QStringLiteral("f"), "first\n", QStringLiteral("first"));
        const QString second = repo.commitFile(QStringLiteral("f"), "second\n", QStringLiteral("second"));
        using A = RebaseStep::Action;
        const Repository repository = repo.repository();
        QVERIFY_THROWS_EXCEPTION(
            GitError,
            repository.interactiveRebase(
                base, {step(second, A::pick), step(first, A::reword, QStringLiteral("First again"))}));
        QCOMPARE(repository.pendingOperation(), std::optional(PendingOperation::rebase()));
        // The message file stays for the exec line that comes after the stop.
        const QString folder = repository.gitPath(QStringLiteral("corvask-rebase"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/message-1")));
        // A second plan while this one is stopped is refused and leaves its files alone.
        QVERIFY_THROWS_EXCEPTION(
            Error, repository.interactiveRebase(base, {step(first, A::pick), step(second, A::pick)}));
        // The refusal must neither end the first rebase nor clear its folder, or continuing that
        // rebase would miss its message.
        QCOMPARE(repository.pendingOperation(), std::optional(PendingOperation::rebase()));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/message-1")));
        // Aborting returns the branch to the tip it had before the plan started.
        repository.rebaseAbort();
        QCOMPARE(repo.head(), second);
    }

    // Skipping a reworded commit that stopped at a conflict drops that commit; the new message must
    // not land on the commit before it.
    void skippingAStoppedRewordKeepsTheMessageBeforeIt() {
        // "other file" touches only g and applies without trouble; "second" expects "first" in f
        // but finds "base", so it stops.
        TempRepo repo;
        const QString base = repo.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        const QString other = repo.commitFile(QStringLiteral("g"), "g\n", QStringLiteral("other file"));
        const QString first = repo.commitFile(QStringLiteral("f"), "first\n", QStringLiteral("first"));
        const QString second = repo.commitFile(QStringLiteral("f"), "second\n", QStringLiteral("second"));
        using A = RebaseStep::Action;
        const Repository repository = repo.repository();
        // "second" before "first" stops at a conflict, with "other file" already in HEAD.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.interactiveRebase(
                                               base, {step(other, A::pick),
                                                      step(second, A::reword, QStringLiteral("Second again")),
                                                      step(first, A::pick)}));
        repository.rebaseSkip();
        // After the skip f still holds "base", so "first" applies cleanly and the rebase runs to
        // its end in the same call.
        QCOMPARE(repository.pendingOperation(), std::nullopt);
        QCOMPARE(logSubjects(repo, base + QStringLiteral("..HEAD")),
                 QStringList({QStringLiteral("first"), QStringLiteral("other file")}));

        // Resolved and continued instead, the commit does get its new message.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"), second});
        // "first" is dropped this time, because its change from "base" would conflict with the
        // resolved text and stop the rebase again.
        QVERIFY_THROWS_EXCEPTION(GitError, repository.interactiveRebase(
                                               base, {step(other, A::pick),
                                                      step(second, A::reword, QStringLiteral("Second again")),
                                                      step(first, A::drop)}));
        repo.write(QStringLiteral("f"), "resolved\n");
        // git does not continue while a path is unmerged, so the file is written, then marked, and
        // only then is the rebase continued.
        repository.markResolved(QStringLiteral("f"));
        repository.rebaseContinue();
        QCOMPARE(logSubjects(repo, base + QStringLiteral("..HEAD")),
                 QStringList({QStringLiteral("Second again"), QStringLiteral("other file")}));
    }

    // The folder name holds an apostrophe and a blank, and the message an apostrophe too, so a
    // wrongly quoted path or text would break the command that sets the message.
    void quotesAFolderWithAnApostrophe() {
        QTemporaryDir parent;
        const QString folder = parent.filePath(QStringLiteral("it's here"));
        QVERIFY(QDir().mkpath(folder));
        TempRepo source;
        const QString base = source.commitFile(QStringLiteral("f"), "base\n", QStringLiteral("base"));
        source.commitFile(QStringLiteral("f"), "next\n", QStringLiteral("next"));
        // git clones into an existing folder as long as it is empty. A clone keeps the hashes, so
        // `base` from the source names the same commit there.
        Git(parent.path()).run({QStringLiteral("clone"), QStringLiteral("-q"), source.path(), folder});
        const Repository repository(folder);
        // The output of rev-parse ends with a line feed, and a step accepts nothing but a bare
        // hash.
        const QString head = GitOutput::trimmingLineBreaks(
            repository.git.run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}));
        repository.interactiveRebase(
            base, {step(head, RebaseStep::Action::reword, QStringLiteral("it's reworded"))});
        QCOMPARE(
            repository.git.run({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}),
            QStringLiteral("it's reworded\n"));
    }
};

CORVASK_TEST_MAIN(InteractiveRebaseTest)
#include "test_interactive_rebase.moc"
