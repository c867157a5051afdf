/*
 * Runs the reset sheet against real temporary repositories and checks both what it tells the user
 * and what git holds afterwards. A widget test builds a repository, starts a view model on it,
 * shows the sheet through a Presented and waits for the preview before it presses anything,
 * because the action stays off until then. Dismissal marks the end of the attempt, so HEAD and the
 * files are read after it. factsFollowTheMode needs no repository: it hands made-up previews to
 * the static facts function.
 */
#include "app/model/operation_status.h"
#include "app/views/sheets/reset_sheet.h"
#include "operation_fixture.h"
#include "support/widgets_test_main.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// Sets just the hash and a subject built from it, so commit("2") gets "s 2"; the other members
// keep their defaults. No repository holds such a commit.
Commit commit(const QString& hash) {
    Commit made;
    made.hash = hash;
    made.subject = QStringLiteral("s ") + hash;
    return made;
}

// main with three commits pushed to origin and one more of its own, a staged and an unstaged change.
struct Pushed {
    TempRepo repo;
    // Kept here so that the bare remote lasts as long as the repository that has it as origin.
    std::shared_ptr<TempRepo> origin;
    // The first commit, and the one the tests reset to. Three commits leave the branch then:
    // second and third, which were pushed, and fourth, which was not.
    QString base;

    Pushed() {
        base = repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("second"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("third"));
        origin = repo.addBareRemote();
        // The push has to come before the fourth commit, or all three leaving commits would be on
        // the remote. With -u, main tracks origin/main, the name the sheet's texts show.
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.commitFile(QStringLiteral("d.txt"), "d\n", QStringLiteral("fourth"));
        // a.txt is part of base, so a hard reset restores it. b.txt came with the second commit,
        // so the same reset deletes it, staged edit included.
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.write(QStringLiteral("b.txt"), "staged\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b.txt")});
    }
};

} // namespace

class ResetSheetTest : public QObject {
    Q_OBJECT

  private:
    // Shared by the models of all the test methods. As a member it outlives them, since each model
    // is a local.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // pushed, uncommitted and leaving are counts from which the test builds a preview; texts holds
    // the expected lines in their order. An empty list means that the sheet has nothing to point
    // out.
    void factsFollowTheMode_data() {
        QTest::addColumn<int>("pushed");
        QTest::addColumn<int>("uncommitted");
        QTest::addColumn<int>("leaving");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("agent");
        QTest::addColumn<QStringList>("texts");
        // Starts with a space because the rows put their own count and verb in front: "1 of them
        // is" or "3 of them are".
        const QString force =
            QStringLiteral(" on origin/main already. Putting the branch there again needs a force push.");
        const QString reflog = QStringLiteral(
            "The commits it leaves stay in the reflog for a while, should you need them back.");
        QTest::newRow("one pushed, mixed") << 1 << 0 << 2 << int(ResetMode::mixed) << false
                                           << QStringList{QStringLiteral("1 of them is") + force};
        QTest::newRow("three pushed, soft, uncommitted")
            << 3 << 1 << 3 << int(ResetMode::soft) << false
            << QStringList{QStringLiteral("3 of them are") + force,
                           QStringLiteral("Uncommitted changes stay as they are.")};
        // Four files are still named in full; with the five of the next row the list stops at f3
        // and ends with "and 1 more".
        QTest::newRow("hard, four files")
            << 0 << 4 << 1 << int(ResetMode::hard) << false
            << QStringList{QStringLiteral("Uncommitted changes to f0, f1, f2, f3 are "
                                          "lost. Untracked files stay."),
                           reflog};
        // With no commit leaving, the reflog line is absent although the mode is hard, and the
        // line about the agent comes last.
        QTest::newRow("hard, five files, nothing leaving, agent")
            << 0 << 5 << 0 << int(ResetMode::hard) << true
            << QStringList{
                   QStringLiteral("Uncommitted changes to f0, f1, f2, f3 and 1 more are lost. Untracked "
                                  "files stay."),
                   QStringLiteral(
                       "An agent is working in this worktree and will see the files change under it.")};
        QTest::newRow("mixed, clean") << 0 << 0 << 2 << int(ResetMode::mixed) << false << QStringList{};
    }
    void factsFollowTheMode() {
        QFETCH(int, pushed);
        QFETCH(int, uncommitted);
        QFETCH(int, leaving);
        QFETCH(int, mode);
        QFETCH(bool, agent);
        QFETCH(QStringList, texts);
        ResetPreview preview;
        preview.pushedLeaving = pushed;
        // arg fills both places, so the path for 3 is dir3/f3. The expected texts name f3 alone,
        // which checks that the directory is dropped.
        for (int i = 0; i < uncommitted; ++i)
            preview.uncommitted << QStringLiteral("dir%1/f%1").arg(i);
        for (int i = 0; i < leaving; ++i)
            preview.leaving << commit(QString::number(i));
        QStringList shown;
        for (const FactLine& line :
             ResetSheet::facts(preview, ResetMode(mode), QStringLiteral("origin/main"), agent))
            shown << line.text;
        // Comparing the whole lists also catches a line too many or one out of order.
        QCOMPARE(shown, texts);
        // Without a known upstream the text still reads.
        if (pushed)
            QVERIFY(ResetSheet::facts(preview, ResetMode(mode), std::nullopt, false)
                        .first()
                        .text.contains(QStringLiteral(" on the upstream already.")));
    }

    void showsWhatTheResetDoesAndRunsTheChosenMode() {
        // Declared first, so the repository is destroyed last, after the model and the sheet that
        // work on it.
        Pushed pushed;
        auto model = makeViewModel(pushed.repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(
            new ResetSheet(model.get(), commitAt(pushed.repo, pushed.base), presented.dismiss()));
        QCOMPARE(actionTitles(*sheet), QStringList{QStringLiteral("*Reset")});
        QVERIFY(!sheet->action(QStringLiteral("Reset"))->isEnabled()); // until the preview is read
        // The preview arrives some time after the sheet is shown, so the test polls for it and
        // then lets the sheet settle before it reads any widget.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->preview(), 60000);
        settleSheet();

        // Nothing has been chosen yet, so the star stands at the mode a new sheet starts with.
        QCOMPARE(radioTitles(*sheet), (QStringList{QStringLiteral("Soft: keep their changes, staged"),
                                                   QStringLiteral("*Mixed: keep their changes, unstaged"),
                                                   QStringLiteral("Hard: throw their changes away, and every "
                                                                  "uncommitted change")}));
        // Of the three commits that leave, second and third are on origin/main and fourth is not,
        // hence 2.
        QCOMPARE(factTexts(*sheet),
                 (QStringList{
                     QStringLiteral("2 of them are on origin/main already. Putting the branch there again "
                                    "needs a force push."),
                     QStringLiteral("Uncommitted changes stay as they are.")}));
        QVERIFY(sheet->findChildren<QWidget*>().size() > 0);
        presented.grab(QStringLiteral("reset-sheet-mixed"));

        // Clicks the real radio button instead of calling setMode, so the path from the button to
        // the sheet's mode is tested too.
        radio(*sheet, QStringLiteral("Hard: throw their changes away, and every uncommitted change"))
            ->click();
        settleSheet();
        QCOMPARE(sheet->mode(), ResetMode::hard);
        // The action's title depends on the mode, so from here on it has to be looked up under the
        // new one.
        QCOMPARE(actionTitles(*sheet), QStringList{QStringLiteral("*Reset and Discard")});
        // Skips the force push line, which was compared above. Both a.txt, changed but unstaged,
        // and b.txt, staged, count as uncommitted.
        QCOMPARE(factTexts(*sheet).mid(1),
                 (QStringList{
                     QStringLiteral("Uncommitted changes to a.txt, b.txt are lost. Untracked files stay."),
                     QStringLiteral("The commits it leaves stay in the reflog for a while, should you need "
                                    "them back.")}));
        presented.grab(QStringLiteral("reset-sheet-hard"));

        QPushButton* reset = sheet->action(QStringLiteral("Reset and Discard"));
        reset->click();
        settleSheet();
        // While the reset runs the button is off, so a second press cannot start another one.
        QVERIFY(!sheet->action(QStringLiteral("Reset and Discard"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        QCOMPARE(pushed.repo.head(), pushed.base);
        // The hard reset brings back the committed a.txt and removes b.txt, which was tracked but
        // does not exist in base.
        QCOMPARE(pushed.repo.read(QStringLiteral("a.txt")), QByteArray("a\n"));
        QVERIFY(!pushed.repo.exists(QStringLiteral("b.txt")));
        QCOMPARE(OperationStatus::of(*model).notice(),
                 QStringLiteral("Moved main to %1. The commits it left can still be found in the reflog.")
                     .arg(pushed.base.left(7)));
        settle(*model);
    }

    void softAndMixedKeepTheChanges() {
        // Each mode gets a repository of its own, because a reset moves the branch and changes the
        // index.
        for (ResetMode mode : {ResetMode::soft, ResetMode::mixed}) {
            Pushed pushed;
            auto model = makeViewModel(pushed.repo.path(), watchers);
            run(model.start());
            Presented presented;
            auto* sheet = presented.show(
                new ResetSheet(model.get(), commitAt(pushed.repo, pushed.base), presented.dismiss()));
            QTRY_VERIFY_WITH_TIMEOUT(sheet->preview(), 60000);
            sheet->setMode(mode);
            sheet->action(QStringLiteral("Reset"))->click();
            QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
            const QString status = pushed.repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")});
            QCOMPARE(pushed.repo.head(), pushed.base);
            QCOMPARE(status.contains(QStringLiteral("A  d.txt")), mode == ResetMode::soft);
            QCOMPARE(status.contains(QStringLiteral("?? d.txt")), mode == ResetMode::mixed);
            // Neither mode touches the working tree, so the unstaged edit is still there.
            QCOMPARE(pushed.repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));
            settle(*model);
        }
    }

    // What changes between the preview and the press, and whether the reset still runs.
    void aResetLosesNothingItDidNotShow_data() {
        // commits tells whether the late change is committed or just written to c.txt. An empty
        // refusal means that the reset is expected to run.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("commits");
        QTest::addColumn<QString>("refusal");
        // The rows put in front what changed: the branch when it has a new commit, or the file
        // when its content is at stake.
        const QString again =
            QStringLiteral(" changed after the reset was shown, so nothing was reset. Look at it again.");
        QTest::newRow("a commit, hard") << int(ResetMode::hard) << true << QStringLiteral("main") + again;
        // Soft would keep the file's content, but the branch would still leave a commit that the
        // preview did not list, so this is refused as well.
        QTest::newRow("a commit, soft") << int(ResetMode::soft) << true << QStringLiteral("main") + again;
        QTest::newRow("a file edited, hard")
            << int(ResetMode::hard) << false << QStringLiteral("c.txt") + again;
        // A mixed reset leaves c.txt as it is in the working tree, so an edit made after the
        // preview is no reason to stop.
        QTest::newRow("a file edited, mixed") << int(ResetMode::mixed) << false << QString();
    }
    void aResetLosesNothingItDidNotShow() {
        QFETCH(int, mode);
        QFETCH(bool, commits);
        QFETCH(QString, refusal);
        Pushed pushed;
        auto model = makeViewModel(pushed.repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(
            new ResetSheet(model.get(), commitAt(pushed.repo, pushed.base), presented.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->preview(), 60000);
        sheet->setMode(ResetMode(mode));
        settleSheet();

        // An agent in the worktree goes on after the preview was read.
        pushed.repo.write(QStringLiteral("c.txt"), "unseen\n");
        // The tip a refused reset must leave in place: the new commit where one is made, otherwise
        // the fourth.
        const QString head =
            commits ? pushed.repo.commitFile(QStringLiteral("c.txt"), "unseen\n", QStringLiteral("unseen"))
                    : pushed.repo.head();
        // Taken by position because the title differs between the modes of the rows.
        sheet->buttons()->actions().first()->click();
        // The sheet goes after a refusal too; the reason is then found in the operation status,
        // not in the sheet.
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        settle(*model);
        if (refusal.isEmpty()) {
            QCOMPARE(pushed.repo.head(), pushed.base);
            QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        } else {
            QCOMPARE(OperationStatus::of(*model).errorMessage(), QStringLiteral("Reset failed: ") + refusal);
            QVERIFY2(
                !OperationStatus::of(*model).notice().value_or(QString()).startsWith(QStringLiteral("Moved")),
                qPrintable(OperationStatus::of(*model).notice().value_or(QString())));
            QCOMPARE(pushed.repo.head(), head);
            QCOMPARE(pushed.repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));
        }
        // Holds in every row: a refused reset touches nothing, and the mixed one that runs keeps
        // the working tree.
        QCOMPARE(pushed.repo.read(QStringLiteral("c.txt")), QByteArray("unseen\n"));
    }

    void resettingToHeadSaysItIsAlreadyThere() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("only"));
        // Detached, there is no branch to name, so the sheet's text speaks of HEAD.
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(
            new ResetSheet(model.get(), commitAt(repo, QStringLiteral("HEAD")), presented.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->preview(), 60000);
        settleSheet();
        QCOMPARE(factTexts(*sheet),
                 QStringList{QStringLiteral("HEAD is already at this commit. A reset only changes "
                                            "what is staged or in the working tree.")});
        // The action stays on although no commit would leave, since a reset to the current commit
        // can still change the index and the files.
        QVERIFY(sheet->action(QStringLiteral("Reset"))->isEnabled());

        // A commit git cannot read: the sheet says so instead of spinning, and offers no reset.
        Commit gone = commitAt(repo, QStringLiteral("HEAD"));
        // Forty hex digits have the form of a full hash, but the repository has no such object, so
        // reading the preview fails.
        gone.hash = QString(40, QLatin1Char('e'));
        Presented failed;
        sheet = failed.show(new ResetSheet(model.get(), gone, failed.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(warnings(*sheet),
                                  QStringList{QStringLiteral("Could not read what the reset would change.")},
                                  60000);
        QVERIFY(!sheet->action(QStringLiteral("Reset"))->isEnabled());
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(ResetSheetTest)
#include "test_reset_sheet.moc"
