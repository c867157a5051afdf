/*
 * Covers the sheet that creates a worktree, from the folder it suggests to the session it starts
 * there. Table tests check the two static path functions with a fixed home folder, and the others
 * drive a sheet's fields over a temporary repository. The stored newWorktreeStart setting links
 * the tests to the sheet: it is written before a sheet is built and read back after a choice.
 * Creation runs real git, so its outcome is awaited through the create button or the dismiss
 * count.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/worktree_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/views/sheets/new_worktree_sheet.h"
#include "kit/json/uuid_text.h"
#include "operation_fixture.h"
#include "support/branch_state_writer.h"
#include "support/preference_waits.h"
#include "support/session_helpers.h"

#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

namespace {

// Call this before building a sheet that should open with the choice. QVERIFY returns only from
// this helper, so after a failure the calling test still runs on, though it is marked as failed.
void setStart(const QString& value) {
    QVERIFY(testing::writeSetting(QStringLiteral("newWorktreeStart"), value));
}

} // namespace

class NewWorktreeSheetTest : public QObject {
    Q_OBJECT

  private:
    // Shared by the models of the test functions and outlives them, since they are locals.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void suggestsAFolderBesideTheRepository_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("suggested");
        // The suggestion is the repository's folder, a hyphen and the branch, with slashes and
        // spaces turned into hyphens. The home folder at the front is shortened to a tilde.
        QTest::newRow("folder and space") << "/home/me/src/app"
                                          << "feature/login page"
                                          << "~/src/app-feature-login-page";
        // Without a branch name the word "work" stands in for it, so the suggestion never ends in
        // a bare hyphen.
        QTest::newRow("empty branch") << "/home/me/src/app"
                                      << ""
                                      << "~/src/app-work";
        QTest::newRow("a/b c") << "/home/me/src/app"
                               << "a/b c"
                               << "~/src/app-a-b-c";
        QTest::newRow("outside the home folder") << "/srv/app"
                                                 << "x"
                                                 << "/srv/app-x";
        // "/home/meg" starts with the characters of "/home/me" but is another folder. Comparing
        // text alone would wrongly give "~g/app-x", so the match has to end at a path separator.
        QTest::newRow("a home that only prefixes") << "/home/meg/app"
                                                   << "x"
                                                   << "/home/meg/app-x";
    }
    void suggestsAFolderBesideTheRepository() {
        QFETCH(QString, root);
        QFETCH(QString, branch);
        QFETCH(QString, suggested);
        // The home folder is an argument, which keeps the expected paths the same on every
        // machine.
        QCOMPARE(NewWorktreeSheet::suggestedPath(root, branch, QStringLiteral("/home/me")), suggested);
    }

    void resolvesTheTypedFolder_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("resolved");
        QTest::newRow("home") << "~/x"
                              << "/home/me/x";
        QTest::newRow("absolute") << "/tmp/x"
                                  << "/tmp/x";
        // Never inside the repository: a relative folder lies beside it.
        QTest::newRow("relative") << "x"
                                  << "/home/me/src/x";
        // A tilde counts as the home folder only at the very start. Here it is part of a name, so
        // the path is treated as relative.
        QTest::newRow("tilde inside a name") << "a~/x"
                                             << "/home/me/src/a~/x";
    }
    void resolvesTheTypedFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, resolved);
        QCOMPARE(NewWorktreeSheet::resolvedPath(typed, QStringLiteral("/home/me/src/app"),
                                                QStringLiteral("/home/me")),
                 resolved);
    }

    void folderFollowsTheBranchUntilEdited() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(new NewWorktreeSheet(model.get(), std::nullopt, presented.dismiss()),
                                     NewWorktreeSheet::width);
        const QString root = QFileInfo(repo.path()).fileName();
        // Only the end of the path is compared, because the temporary repository's place differs
        // between runs.
        QVERIFY(sheet->folderField()->text().endsWith(QLatin1Char('/') + root + QStringLiteral("-work")));
        QVERIFY(!sheet->createButton()->isEnabled());
        // Key clicks go through the field's normal input handling and so emit textEdited, as a
        // user's typing does. The folder follows the branch as it grows.
        QTest::keyClicks(sheet->branchField(), QStringLiteral("a/b c"));
        QVERIFY(sheet->folderField()->text().endsWith(root + QStringLiteral("-a-b-c")));
        QVERIFY(sheet->createButton()->isEnabled());
        presented.grab(QStringLiteral("new-worktree-sheet"));

        // From the first edit by hand the folder belongs to the user, and later changes to the
        // branch leave it alone.
        QTest::keyClicks(sheet->folderField(), QStringLiteral("-mine"));
        QVERIFY(sheet->pathEdited());
        const QString edited = sheet->folderField()->text();
        // A folder that still followed the branch would fall back to the "-work" ending here.
        // Clearing the branch also disables the create button again.
        sheet->branchField()->clear();
        QCOMPARE(sheet->folderField()->text(), edited);
        QVERIFY(!sheet->createButton()->isEnabled());
        settle(*model);
    }

    // Walks down the order in which a base is chosen: the given commit, the default base, the
    // current branch, the first listed branch, and finally an empty string. Each step takes away
    // the candidate that won before, so the order of the steps matters.
    void startsFromTheFirstBaseThatExists() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("first commit"));
        repo.branch(QStringLiteral("zeta"));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Presented presented;
        const Commit head = commitAt(repo, QStringLiteral("HEAD"));
        auto* fromCommit = new NewWorktreeSheet(model.get(), head, presented.dismiss());
        QCOMPARE(fromCommit->base(), head.hash);
        // A given commit settles the base, so there is no field to choose another.
        QVERIFY(!fromCommit->baseField());
        // This sheet was never handed to presented.show, so the test deletes it itself.
        delete fromCommit;

        BranchStateWriter::setDefaultBase(BranchState::of(*model), QStringLiteral("zeta"));
        // The sheet is a temporary that lives just for this comparison. An empty dismiss callback
        // will do, as nothing is created.
        QCOMPARE(NewWorktreeSheet(model.get(), std::nullopt, {}).base(), QStringLiteral("zeta"));
        BranchStateWriter::setDefaultBase(BranchState::of(*model), std::nullopt);
        QCOMPARE(NewWorktreeSheet(model.get(), std::nullopt, {}).base(), QStringLiteral("main"));
        BranchStateWriter::setBranch(BranchState::of(*model), std::nullopt);
        // value(0) gives an empty string for an empty list instead of reading past its end.
        QCOMPARE(NewWorktreeSheet(model.get(), std::nullopt, {}).base(),
                 BranchState::of(*model).branches().value(0));
        BranchStateWriter::setBranches(BranchState::of(*model), {});
        QCOMPARE(NewWorktreeSheet(model.get(), std::nullopt, {}).base(), QString());
        settle(*model);
    }

    void createsTheWorktreeAndStartsTheChosenSession() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        setStart(QStringLiteral("claude"));

        Presented presented;
        auto* sheet = presented.show(new NewWorktreeSheet(model.get(), std::nullopt, presented.dismiss()),
                                     NewWorktreeSheet::width);
        QVERIFY(sheet->taskField()->isVisible());
        // A failure keeps every input and lets the user try again.
        QTest::keyClicks(sheet->branchField(), QStringLiteral("bad..name"));
        sheet->taskField()->setPlainText(QStringLiteral("write the tests"));
        sheet->createButton()->click();
        // The button is disabled while git runs. Git refuses two dots in a branch name, so the
        // button coming back on is the sign that the attempt has failed.
        QVERIFY(!sheet->createButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet->createButton()->isEnabled(), 60000);
        // A failed attempt must not close the sheet, or the typed input would be lost with it.
        QCOMPARE(presented.dismissed, 0);
        QVERIFY(OperationStatus::of(*model).errorMessage().value_or(QString()).startsWith(
            QStringLiteral("Could not create the worktree: ")));
        QCOMPARE(sheet->branchField()->text(), QStringLiteral("bad..name"));
        QCOMPARE(sheet->taskField()->toPlainText(), QStringLiteral("write the tests"));

        // "~/x" reaches git with the home folder.
        OperationStatus::of(*model).dismissErrorMessage();
        sheet->branchField()->setText(QStringLiteral("feature/one"));
        // Set after the branch, so that a folder still following the branch cannot replace it.
        // setText does not emit textEdited, so the signal is emitted by hand to make the path
        // count as typed.
        sheet->folderField()->setText(QStringLiteral("~/trees/one"));
        Q_EMIT sheet->folderField()->textEdited(sheet->folderField()->text());
        sheet->createButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        const QString made = QDir::homePath() + QStringLiteral("/trees/one");
        // The new worktree becomes the selected one, under its full path and without the tilde.
        QCOMPARE(WorktreeState::of(*model).selectedPath(), made);
        const auto sessions = SessionStore::of(*model).worktreeSessions(made);
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first()->kind(), SessionKind::claude);
        // The stub agent receives the task as a paste, without Return.
        const QString id = UuidText::format(sessions.first()->id());
        // The agent writes its log in its own time, so it is polled. The empty check must come
        // first, because last() may not be called on an empty list.
        QTRY_VERIFY_WITH_TIMEOUT(!stubLog(made, id).isEmpty() &&
                                     stubLog(made, id).last().value(QStringLiteral("paste")).toString() ==
                                         QStringLiteral("write the tests"),
                                 60000);
        // Sessions are stopped before the model settles, so that no agent started here is left
        // running behind the test.
        for (const auto& session : SessionStore::of(*model).sessions())
            session->stop();
        settle(*model);
    }

    void shellAndNothingHideTheTaskAndTypeNothing() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        setStart(QStringLiteral("claude"));
        Presented presented;
        auto* sheet = presented.show(new NewWorktreeSheet(model.get(), std::nullopt, presented.dismiss()),
                                     NewWorktreeSheet::width);
        // Filled in while the task is still visible. The text has to stay out of the shell, where
        // it would be typed as a command.
        sheet->taskField()->setPlainText(QStringLiteral("echo typed"));
        // Entries are found by their stored key, not by the label shown to the user.
        sheet->startField()->setCurrentIndex(sheet->startField()->findData(QStringLiteral("shell")));
        QVERIFY(!sheet->taskField()->isVisible());
        // The choice is stored as soon as it is made, before any worktree is created.
        QCOMPARE(testing::storedSetting(QStringLiteral("newWorktreeStart")), QStringLiteral("shell"));
        // The first entry hides the task as well. Shell is then chosen again for the creation
        // below.
        sheet->startField()->setCurrentIndex(0);
        QVERIFY(!sheet->taskField()->isVisible());
        sheet->startField()->setCurrentIndex(sheet->startField()->findData(QStringLiteral("shell")));
        QTest::keyClicks(sheet->branchField(), QStringLiteral("shell-branch"));
        sheet->createButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        // Creating the worktree selects it, so the selected path leads to the session that was
        // just started.
        const auto sessions =
            SessionStore::of(*model).worktreeSessions(WorktreeState::of(*model).selectedPath());
        QCOMPARE(sessions.size(), 1);
        QCOMPARE(sessions.first()->kind(), SessionKind::shell);
        // Nothing waits to be typed into the shell, although the task field was filled in earlier.
        QVERIFY(!sessions.first()->pending());
        for (const auto& session : SessionStore::of(*model).sessions())
            session->stop();

        // An unknown stored choice shows no task and starts nothing.
        setStart(QStringLiteral("emacs"));
        Presented other;
        auto* unknown = other.show(new NewWorktreeSheet(model.get(), std::nullopt, other.dismiss()),
                                   NewWorktreeSheet::width);
        QVERIFY(!unknown->taskField()->isVisible());
        QTest::keyClicks(unknown->branchField(), QStringLiteral("quiet"));
        unknown->createButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(other.dismissed, 1, 60000);
        // The sheet closes as after any success, but the worktree now selected has no session.
        QVERIFY(
            SessionStore::of(*model).worktreeSessions(WorktreeState::of(*model).selectedPath()).isEmpty());
        settle(*model);
    }
};

// The moc output included below is needed because the Q_OBJECT class is declared in this source
// file.
CORVASK_SESSIONS_TEST_MAIN(NewWorktreeSheetTest)
#include "test_new_worktree_sheet.moc"
