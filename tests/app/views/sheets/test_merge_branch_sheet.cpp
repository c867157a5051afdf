/*
 * Exercises the sheet that merges a branch, first through its static text builders on made-up
 * previews, then through real sheets over a temporary git repository. The long test opens four
 * sheets in turn on one model and one repository, so what a step leaves behind is there for the
 * next one. Facts and buttons are compared as plain text, after a wait for the preview to arrive.
 * Merging and squashing run real git, and the results are read back from the repository.
 */
#include "app/views/sheets/merge_branch_sheet.h"
#include "operation_fixture.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

// Lists at most ten commits but keeps the full number in incomingCount, so a count of 1500 comes
// with a list of only 10. Texts that give a total must therefore use the count, not the length of
// the list.
MergePreview previewOf(int commits, int files) {
    MergePreview preview;
    for (int i = 1; i <= std::min(commits, 10); ++i) {
        Commit commit;
        commit.hash = QString::number(i).repeated(40);
        commit.subject = QStringLiteral("s%1").arg(i);
        preview.incoming << commit;
    }
    preview.incomingCount = commits;
    for (int i = 0; i < files; ++i)
        preview.files << QStringLiteral("f%1").arg(i);
    return preview;
}

// main, and branches off it: "ahead" one commit ahead, "clean" and "conflict" diverged, "contained"
// behind main.
struct Branches {
    TempRepo repo;
    Branches() {
        // The three branches are made at the base commit, before main gains its own commits. That
        // is what leaves "contained" behind main and makes the other two diverge.
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("contained"));
        repo.branch(QStringLiteral("clean"));
        repo.branch(QStringLiteral("conflict"));
        repo.checkout(QStringLiteral("clean"));
        // Each commit adds a new file that main never touches, so this branch diverges without a
        // conflict.
        for (int i = 1; i <= 5; ++i)
            repo.commitFile(QStringLiteral("c%1.txt").arg(i), "c\n", QStringLiteral("clean %1").arg(i));
        repo.checkout(QStringLiteral("conflict"));
        // Both sides add this file with different contents, and both change a.txt. The two
        // conflicting paths share the file name a.txt on purpose.
        repo.commitFile(QStringLiteral("src/deep/a.txt"), "x\n", QStringLiteral("deep"));
        repo.commitFile(QStringLiteral("a.txt"), "theirs\n", QStringLiteral("theirs"));
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("src/deep/a.txt"), "y\n", QStringLiteral("deep here"));
        repo.commitFile(QStringLiteral("a.txt"), "ours\n", QStringLiteral("ours"));
        // Made only after main's two commits, so main is an ancestor of "ahead" and can simply be
        // moved forward to it.
        repo.branch(QStringLiteral("ahead"));
        repo.checkout(QStringLiteral("ahead"));
        repo.commitFile(QStringLiteral("n.txt"), "n\n", QStringLiteral("ahead work"));
        repo.checkout(QStringLiteral("main"));
    }
};

} // namespace

class MergeBranchSheetTest : public QObject {
    Q_OBJECT

  private:
    // A member rather than a local, so it outlives the models that the test functions build with
    // it.
    RecordingWatchers watchers;

  private Q_SLOTS:
    void composesTheIncomingLine_data() {
        QTest::addColumn<int>("commits");
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("text");
        QTest::newRow("one in one") << 1 << 1 << "1 commit comes in, changing 1 file: s1.";
        QTest::newRow("three") << 3 << 0 << "3 commits come in, changing 0 files: s1; s2; s3.";
        // Four is the first count that goes past the three named subjects: 4 - 3 leaves "1 more".
        // In the next row the remainder is 1500 - 3 = 1497, although the preview lists just ten
        // commits.
        QTest::newRow("four") << 4 << 2 << "4 commits come in, changing 2 files: s1; s2; s3; and 1 more.";
        QTest::newRow("counted beyond the list")
            << 1500 << 12 << "1500 commits come in, changing 12 files: s1; s2; s3; and 1497 more.";
    }
    void composesTheIncomingLine() {
        QFETCH(int, commits);
        QFETCH(int, files);
        QFETCH(QString, text);
        QCOMPARE(MergeBranchSheet::incomingText(previewOf(commits, files)), text);
    }

    void namesConflictsAndFollowsTheStyle() {
        // The second path has folders in front, to show that only its last part reaches the text.
        const QStringList four{QStringLiteral("a"), QStringLiteral("src/parser/lexer.c"), QStringLiteral("c"),
                               QStringLiteral("d")};
        QCOMPARE(MergeBranchSheet::conflictFact(four, MergeStyle::standard).text,
                 QStringLiteral(
                     "a, lexer.c, c, d changed on both sides and will conflict. A merge here stops at the "
                     "conflict, for you or an agent to resolve."));
        // Four names are written out and the rest are counted: 5 - 4 gives "1 more".
        QVERIFY(MergeBranchSheet::conflictFact(four + QStringList{QStringLiteral("e")}, MergeStyle::standard)
                    .text.startsWith(QStringLiteral("a, lexer.c, c, d and 1 more changed")));
        // An empty list means that no conflict was found, while the nullopt below means that the
        // answer is not known. The two must stay apart, since only the first may promise a clean
        // result.
        QCOMPARE(MergeBranchSheet::conflictFact(QStringList(), MergeStyle::squash).text,
                 QStringLiteral(
                     "Applies cleanly. Its changes are staged as one, and nothing is committed until you "
                     "do."));
        QCOMPARE(MergeBranchSheet::conflictFact(std::nullopt, MergeStyle::standard).symbol,
                 QStringLiteral("questionmark.circle"));
        // The label names the branch that moves, taken from the second argument: HEAD here, main
        // in the sheet for "ahead" below.
        QCOMPARE(MergeBranchSheet::styles(true, QStringLiteral("HEAD"), QStringLiteral("x")).first().second,
                 QStringLiteral("Merge, by moving HEAD forward"));
    }

    void previewsEachKindOfBranch() {
        Branches branches;
        // Written before the model starts and never committed, so the first sheet has a third fact
        // about uncommitted files.
        branches.repo.write(QStringLiteral("loose.txt"), "x\n");
        auto model = makeViewModel(branches.repo.path(), watchers);
        run(model.start());
        // A working agent changes the order of the buttons and the last fact, so its state is
        // fixed before they are compared.
        setAgentBusy(model, false);

        Presented ahead;
        auto* sheet = ahead.show(new MergeBranchSheet(model.get(), QStringLiteral("ahead"), ahead.dismiss()));
        // The facts arrive after the sheet is shown. All three have to be there before the texts
        // are compared.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->facts().isEmpty() && factTexts(*sheet).size() == 3, 60000);
        QCOMPARE(factTexts(*sheet),
                 (QStringList{QStringLiteral("1 commit comes in, changing 1 file: ahead work."),
                              QStringLiteral("Merges cleanly."),
                              QStringLiteral(
                                  "1 uncommitted file stays as they are. If the merge touches one, git stops "
                                  "before it starts.")}));
        QCOMPARE(radioTitles(*sheet),
                 (QStringList{QStringLiteral("*Merge, by moving main forward"),
                              QStringLiteral("Always make a merge commit, keeping ahead visible"),
                              QStringLiteral("Squash into one change, to commit yourself")}));
        // The star marks the default action, which comes last in the list.
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Ask Agent to Merge"), QStringLiteral("*Merge")}));
        ahead.grab(QStringLiteral("merge-branch-sheet"));
        // The chosen style changes both the action's title and the wording of the conflict fact,
        // without a new sheet.
        radio(*sheet, QStringLiteral("Squash into one change, to commit yourself"))->click();
        settleSheet();
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Ask Agent to Merge"), QStringLiteral("*Squash")}));
        QVERIFY(factTexts(*sheet)[1].startsWith(QStringLiteral("Applies cleanly.")));
        // With a busy agent the two actions swap places and asking the agent becomes the default.
        // The last fact now says that the request has to wait.
        setAgentBusy(model, true);
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Squash"), QStringLiteral("*Ask Agent to Merge")}));
        QCOMPARE(factTexts(*sheet).last(),
                 QStringLiteral(
                     "An agent is working in this worktree. Asking it to merge waits until it finishes."));
        setAgentBusy(model, false);
        // Squashed: staged, nothing committed.
        const QString before = branches.repo.head();
        sheet->action(QStringLiteral("Squash"))->click();
        settleSheet();
        // The button is disabled while the squash runs, which keeps a second click from starting
        // another. The sheet closes only afterwards.
        QVERIFY(!sheet->action(QStringLiteral("Squash"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ahead.dismissed, 1, 60000);
        // An unchanged head together with n.txt in the index shows a squash that was staged but
        // not committed.
        QCOMPARE(branches.repo.head(), before);
        QVERIFY(branches.repo
                    .git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")})
                    .contains(QStringLiteral("n.txt")));
        // Drops the staged squash so that the next sheets start from an unchanged main. A hard
        // reset leaves untracked files alone, so loose.txt is removed separately.
        branches.repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard")});
        branches.repo.remove(QStringLiteral("loose.txt"));

        Presented clean;
        sheet = clean.show(new MergeBranchSheet(model.get(), QStringLiteral("clean"), clean.dismiss()));
        // Two facts instead of three, because no uncommitted file is left.
        QTRY_VERIFY_WITH_TIMEOUT(factTexts(*sheet).size() == 2, 60000);
        // Subjects run from the newest commit back: 5, 4 and 3 are named, and 5 - 3 = 2 remain.
        QCOMPARE(
            factTexts(*sheet).first(),
            QStringLiteral("5 commits come in, changing 5 files: clean 5; clean 4; clean 3; and 2 more."));
        // The branches have diverged, so main cannot just move forward, and the choice between
        // moving it and forcing a merge commit is gone.
        QCOMPARE(radioTitles(*sheet),
                 (QStringList{QStringLiteral("*Merge, with a merge commit"),
                              QStringLiteral("Squash into one change, to commit yourself")}));

        Presented contained;
        sheet = contained.show(
            new MergeBranchSheet(model.get(), QStringLiteral("contained"), contained.dismiss()));
        // With nothing to bring in, a single fact replaces the others and no action is offered.
        QTRY_COMPARE_WITH_TIMEOUT(factTexts(*sheet),
                                  QStringList{QStringLiteral("main already has everything on contained.")},
                                  60000);
        QCOMPARE(actionTitles(*sheet), QStringList{});

        // Conflicts put the agent last and make it the default; the merge stops and opens the review.
        Presented conflicting;
        sheet = conflicting.show(
            new MergeBranchSheet(model.get(), QStringLiteral("conflict"), conflicting.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(factTexts(*sheet).size() == 2, 60000);
        // a.txt and src/deep/a.txt are both cut to their file name, hence the same name twice.
        QCOMPARE(factTexts(*sheet)[1],
                 QStringLiteral("a.txt, a.txt changed on both sides and will conflict. A merge "
                                "here stops at the conflict, for you or an agent to resolve."));
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Merge"), QStringLiteral("*Ask Agent to Merge")}));
        conflicting.grab(QStringLiteral("merge-branch-sheet-conflict"));
        sheet->action(QStringLiteral("Merge"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(conflicting.dismissed, 1, 60000);
        // The sheet closes although the merge stops at a conflict. The operation's end is awaited
        // separately before the review state is read.
        awaitOperationEnd(*model);
        QVERIFY(testing::isReviewing(*model));
        // Git keeps MERGE_HEAD while a merge is unfinished, so the merge was left open for
        // resolving and not rolled back.
        QVERIFY(branches.repo.exists(QStringLiteral(".git/MERGE_HEAD")));
        settle(*model);
    }
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// below.
CORVASK_WIDGETS_TEST_MAIN(MergeBranchSheetTest)
#include "test_merge_branch_sheet.moc"
