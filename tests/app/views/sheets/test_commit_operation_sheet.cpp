/*
 * Checks the sheet that asks before a cherry-pick or a revert, first through its static functions
 * with made-up commits, then as a whole over real temporary repositories. A sheet gets a view
 * model, an operation and a CommitSelection, and then loads a preview that decides its facts, its
 * landing choices and which action is preferred. So the repository cases wait for loaded() and
 * settle the sheet before they read it. Pressing an action runs git, the dismissed count tells
 * when the sheet has closed, and the repository shows what was done.
 */
#include "app/views/sheets/commit_operation_sheet.h"
#include "kit/history/log_scope.h"
#include "operation_fixture.h"
#include "support/commit_subjects.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

using namespace corvask;
using namespace corvask::testing;
using Landing = CommitOperationSheet::Landing;

namespace {

// Builds a commit without a repository. The name is repeated to fill a 40-character hash, so "a"
// shows as aaaaaaa when shortened to seven. Two parents make it a merge; the parent names p0 and
// p1 lead nowhere.
Commit fake(const QString& name, int parents = 1) {
    Commit commit;
    commit.hash = name.repeated(40).left(40);
    commit.subject = QStringLiteral("subject ") + name;
    for (int i = 0; i < parents; ++i)
        commit.parents << QStringLiteral("p%1").arg(i);
    return commit;
}

// Gives the order in which CommitSelection::range gets its commits in these tests. For
// base..topic~1 that is topic 6 down to topic 1.
QList<Commit> newestFirst(const TempRepo& repo, const QString& range) {
    return repo.repository().log(LogScope::ref(range), std::nullopt, 100, 0);
}

// main at "base"; the branch "topic" with seven commits of its own, each adding a file, the last one
// also changing "shared.txt", which main changes too.
struct Topic {
    TempRepo repo;
    // Kept as a hash, so it still names the starting commit after main has moved on.
    QString base;
    Topic() {
        base = repo.commitFile(QStringLiteral("shared.txt"), "base\n", QStringLiteral("base"));
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"),
                  QStringLiteral("topic")});
        // These six touch files that main does not have, so they can be picked without a conflict.
        for (int i = 1; i <= 6; ++i)
            repo.commitFile(QStringLiteral("t%1.txt").arg(i), "t\n", QStringLiteral("topic %1").arg(i));
        // The conflict sits in the newest commit alone. A range that ends one commit earlier is
        // clean, and the range case uses that difference.
        repo.commitFile(QStringLiteral("shared.txt"), "topic\n", QStringLiteral("topic 7"));
        // The clashing change has to be made on main, and HEAD has to stay there, because the
        // picked commits land on the branch that is checked out.
        repo.checkout(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("shared.txt"), "main\n", QStringLiteral("main change"));
    }
};

} // namespace

class CommitOperationSheetTest : public QObject {
    Q_OBJECT

  private:
    // A member, so that it outlives the view models it is handed to, which are locals of the
    // cases.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Needs neither a repository nor a window: it calls the static functions alone, so the wording
    // and the rules can be checked without waiting for git.
    void textsFollowTheSelection() {
        const CommitSelection one = CommitSelection::one(fake(QStringLiteral("a")));
        const CommitSelection merge = CommitSelection::one(fake(QStringLiteral("m"), 2));
        // The first commit given to range() lies before the range, as the base does in the case
        // below. It is not in the list and is not counted, so this selection reads as 3 commits.
        const CommitSelection three = CommitSelection::range(
            fake(QStringLiteral("o")), fake(QStringLiteral("n")),
            {fake(QStringLiteral("n")), fake(QStringLiteral("x")), fake(QStringLiteral("y"))});
        // A range that holds one commit is worded by its count, "1 commit is", where a single
        // selected commit is named by its short hash.
        const CommitSelection single = CommitSelection::range(
            fake(QStringLiteral("o")), fake(QStringLiteral("n")), {fake(QStringLiteral("n"))});
        const CommitSelection mixed =
            CommitSelection::range(fake(QStringLiteral("o")), fake(QStringLiteral("n")),
                                   {fake(QStringLiteral("n")), fake(QStringLiteral("m"), 2)});
        const auto pick = CommitOperation::cherryPick;
        const auto revert = CommitOperation::revert;
        QCOMPARE(CommitOperationSheet::title(pick, one, QStringLiteral("HEAD")),
                 QStringLiteral("Cherry-pick aaaaaaa onto HEAD?"));
        QCOMPARE(CommitOperationSheet::title(revert, three, QStringLiteral("main")),
                 QStringLiteral("Revert 3 commits?"));
        QCOMPARE(CommitOperationSheet::description(revert, merge, QStringLiteral("main")),
                 QStringLiteral(
                     "Adds a commit on main that undoes what \u201csubject m\u201d brought in. main keeps "
                     "everything else, as it was before the merge."));
        QCOMPARE(CommitOperationSheet::description(pick, one, QStringLiteral("main")),
                 QStringLiteral(
                     "Copies \u201csubject a\u201d onto main as a new commit. Where it came from is left as "
                     "it is."));
        QCOMPARE(CommitOperationSheet::nothingToDo(revert, one, QStringLiteral("main")),
                 QStringLiteral("aaaaaaa is not on main, so there is nothing here to revert."));
        QCOMPARE(CommitOperationSheet::nothingToDo(revert, single, QStringLiteral("main")),
                 QStringLiteral("1 commit is not on main, so there is nothing here to revert."));
        QCOMPARE(CommitOperationSheet::nothingToDo(revert, three, QStringLiteral("main")),
                 QStringLiteral("3 commits are not on main, so there is nothing here to revert."));
        QCOMPARE(CommitOperationSheet::nothingToDo(pick, three, QStringLiteral("main")),
                 QStringLiteral("main already has 3 commits."));

        // The question is about ranges, so a merge selected on its own answers no. That is why a
        // lone merge can still be reverted.
        QVERIFY(CommitOperationSheet::rangeHasMerge(mixed));
        QVERIFY(!CommitOperationSheet::rangeHasMerge(merge));
        // The flag works in opposite ways for the two operations: true stops a cherry-pick but
        // lets a revert run. An unset flag stops the pick too, and a merge inside a range rules
        // out the revert even with true.
        QVERIFY(!CommitOperationSheet::canRun(pick, one, std::nullopt));
        QVERIFY(CommitOperationSheet::canRun(pick, one, false));
        QVERIFY(!CommitOperationSheet::canRun(pick, one, true));
        QVERIFY(CommitOperationSheet::canRun(revert, three, true));
        QVERIFY(!CommitOperationSheet::canRun(revert, mixed, true));

        // Drops the Landing values and keeps the order, so the comparisons below also fix the
        // order of the choices.
        auto texts = [](const QList<std::pair<Landing, QString>>& offered) {
            QStringList list;
            for (const auto& each : offered)
                list << each.second;
            return list;
        };
        // One commit for the whole selection is offered for reverting a range but not for picking
        // one. A single commit has nothing to split, so its two commit choices shrink to "Commit
        // it".
        QCOMPARE(texts(CommitOperationSheet::landings(revert, three)),
                 (QStringList{QStringLiteral("One commit for all"), QStringLiteral("One commit each"),
                              QStringLiteral("Leave it uncommitted and open the review")}));
        QCOMPARE(texts(CommitOperationSheet::landings(pick, three)),
                 (QStringList{QStringLiteral("One commit each"),
                              QStringLiteral("Leave it uncommitted and open the review")}));
        QCOMPARE(texts(CommitOperationSheet::landings(revert, merge)),
                 (QStringList{QStringLiteral("Commit it"),
                              QStringLiteral("Leave it uncommitted and open the review")}));

        CommitOperationPreview preview;
        // Files are named without their folders, and no more than four of them: a/1 becomes 1, and
        // the fifth, d/5, is covered by "and 1 more".
        preview.conflicts = QStringList{QStringLiteral("a/1"), QStringLiteral("b/2"), QStringLiteral("3"),
                                        QStringLiteral("c/4"), QStringLiteral("d/5")};
        const QList<FactLine> facts = CommitOperationSheet::facts(revert, merge, preview, 1, true);
        // Comes before the lines are indexed. QCOMPARE leaves the function when it fails, so a
        // shorter list ends the case here and facts[3] is not reached.
        QCOMPARE(facts.size(), 4);
        QCOMPARE(facts[0].text,
                 QStringLiteral("1, 2, 3, 4 and 1 more changed since and will conflict. The revert stops "
                                "there, for you or an agent to settle."));
        QVERIFY(facts[1].text.startsWith(QStringLiteral("If that branch is merged again later")));
        QCOMPARE(facts[2].text,
                 QStringLiteral("1 uncommitted file stays as they are. If the revert touches one, git "
                                "stops before it starts."));
        QVERIFY(facts[3].warning);
    }

    void cherryPicksRangesAndLandsAsChosen() {
        Topic topic;
        // Declared after the repository, so the model is destroyed first and does not outlive the
        // files it works on.
        auto model = makeViewModel(topic.repo.path(), watchers);
        run(model.start());
        // The preferred action depends on whether the agent is busy, so the case starts from a
        // known state.
        setAgentBusy(model, false);

        // Seven commits list six and "and 1 more"; a range of six lists six.
        for (const auto& [count, more] : {std::pair{7, true}, std::pair{6, false}}) {
            // With a count of 7 the range ends at topic~0, the tip, and includes the change to
            // shared.txt. With 6 it ends at topic~1 and leaves it out. The seven come first and
            // are shown but not run, so main is still unchanged when the six are picked.
            const CommitSelection selection = CommitSelection::range(
                commitAt(topic.repo, topic.base),
                commitAt(topic.repo, QStringLiteral("topic~%1").arg(7 - count)),
                newestFirst(topic.repo, topic.base + QStringLiteral("..topic~%1").arg(7 - count)));
            Presented presented;
            auto* sheet = presented.show(new CommitOperationSheet(model.get(), CommitOperation::cherryPick,
                                                                  selection, presented.dismiss()));
            QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
            settleSheet();
            const auto lists = sheet->findChildren<QLabel*>();
            bool sawMore = false;
            // The summary line is a plain label among the others in the sheet, so they are all
            // looked through for its text.
            for (const QLabel* label : lists)
                sawMore = sawMore || label->text() == QStringLiteral("and 1 more");
            QCOMPARE(sawMore, more);
            QCOMPARE(radioTitles(*sheet),
                     (QStringList{QStringLiteral("*One commit each"),
                                  QStringLiteral("Leave it uncommitted and open the review")}));
            if (count == 7) {
                QCOMPARE(factTexts(*sheet),
                         QStringList{QStringLiteral("shared.txt changed since and will conflict. The "
                                                    "cherry-pick stops there, for you or an agent "
                                                    "to settle.")});
                // The star marks the preferred action, which stands last. An expected conflict
                // gives that place to the agent.
                QCOMPARE(actionTitles(*sheet), (QStringList{QStringLiteral("Cherry-pick"),
                                                            QStringLiteral("*Ask Agent to Cherry-pick")}));
                presented.grab(QStringLiteral("commit-operation-sheet-conflict"));
            } else {
                QCOMPARE(factTexts(*sheet), QStringList{QStringLiteral("git expects no conflicts.")});
                QCOMPARE(actionTitles(*sheet), (QStringList{QStringLiteral("Ask Agent to Cherry-pick"),
                                                            QStringLiteral("*Cherry-pick")}));
                // A busy agent is preferred even with no conflict in sight. The change reaches a
                // sheet that is already open, and the next call turns it back.
                setAgentBusy(model, true);
                QCOMPARE(actionTitles(*sheet), (QStringList{QStringLiteral("Cherry-pick"),
                                                            QStringLiteral("*Ask Agent to Cherry-pick")}));
                setAgentBusy(model, false);
                sheet->action(QStringLiteral("Cherry-pick"))->click();
                settleSheet();
                // The button is off while git works, so a second press cannot start the same
                // cherry-pick again.
                QVERIFY(!sheet->action(QStringLiteral("Cherry-pick"))->isEnabled());
                QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
                // The six new commits on main carry topic 6 at the top and topic 1 at the bottom,
                // which shows that they were applied oldest first.
                QCOMPARE(subjects(newestFirst(topic.repo, QStringLiteral("HEAD~6..HEAD"))),
                         (QStringList{QStringLiteral("topic 6"), QStringLiteral("topic 5"),
                                      QStringLiteral("topic 4"), QStringLiteral("topic 3"),
                                      QStringLiteral("topic 2"), QStringLiteral("topic 1")}));
            }
        }
        settle(*model);
    }

    void revertsOneCommitOrAMergeAndStopsAtAConflict() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("f.txt"), "1\n", QStringLiteral("first"));
        // The hash is kept because a position such as HEAD~3 would mean another commit once the
        // merge revert has been added on top.
        const QString second = repo.commitFile(QStringLiteral("f.txt"), "2\n", QStringLiteral("second"));
        repo.git(
            {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("side")});
        repo.commitFile(QStringLiteral("s.txt"), "s\n", QStringLiteral("side work"));
        repo.checkout(QStringLiteral("main"));
        // main has gained nothing since side left it, so without --no-ff git would just move main
        // forward and there would be no merge to revert.
        repo.git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
                  QStringLiteral("-m"), QStringLiteral("Merge side"), QStringLiteral("side")});
        // Changes the line that "second" changed, so undoing "second" later has to conflict. It
        // also puts the merge at HEAD~1, and it leaves s.txt alone, so the merge itself can be
        // reverted cleanly.
        repo.commitFile(QStringLiteral("f.txt"), "3\n", QStringLiteral("third"));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());

        // A merge: its own texts, "Commit it" chosen, and the revert lands as a commit.
        Presented merged;
        auto* mergeSheet = merged.show(new CommitOperationSheet(
            model.get(), CommitOperation::revert,
            CommitSelection::one(commitAt(repo, QStringLiteral("HEAD~1"))), merged.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(mergeSheet->loaded(), 60000);
        settleSheet();
        QCOMPARE(radioTitles(*mergeSheet),
                 (QStringList{QStringLiteral("*Commit it"),
                              QStringLiteral("Leave it uncommitted and open the review")}));
        QCOMPARE(warnings(*mergeSheet).size(), 1);
        merged.grab(QStringLiteral("commit-operation-sheet-merge"));
        mergeSheet->action(QStringLiteral("Revert"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(merged.dismissed, 1, 60000);
        // The file came in from side alone. That it is gone shows the revert kept main's line and
        // took out the merged one.
        QVERIFY(!repo.exists(QStringLiteral("s.txt")));

        // "second" conflicts with "third": the revert stops and the review opens.
        Presented stopped;
        auto* sheet = stopped.show(new CommitOperationSheet(model.get(), CommitOperation::revert,
                                                            CommitSelection::one(commitAt(repo, second)),
                                                            stopped.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->loaded(), 60000);
        settleSheet();
        // A single commit starts on the same landing value that stands for one commit each.
        QCOMPARE(sheet->landing(), Landing::separately);
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Revert"), QStringLiteral("*Ask Agent to Revert")}));
        // The agent is preferred here because of the conflict, but the plain action still works
        // and is the one under test.
        sheet->action(QStringLiteral("Revert"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(stopped.dismissed, 1, 60000);
        // The sheet closes although the revert stopped halfway, so the end of the operation is
        // waited for apart from the dismissal before the review is checked.
        awaitOperationEnd(*model);
        QVERIFY(testing::isReviewing(*model));
        // git keeps REVERT_HEAD for as long as a revert is waiting to be continued or aborted.
        QVERIFY(repo.exists(QStringLiteral(".git/REVERT_HEAD")));
        // Puts the work tree back in order, so the next sheet does not open over a half-done
        // revert.
        repo.git({QStringLiteral("revert"), QStringLiteral("--abort")});

        // Cherry-picking what HEAD has offers nothing.
        Presented nothing;
        auto* has = nothing.show(new CommitOperationSheet(model.get(), CommitOperation::cherryPick,
                                                          CommitSelection::one(commitAt(repo, second)),
                                                          nothing.dismiss()));
        QTRY_VERIFY_WITH_TIMEOUT(has->loaded(), 60000);
        settleSheet();
        QCOMPARE(factTexts(*has), QStringList{QStringLiteral("main already has %1.").arg(second.left(7))});
        // With nothing to pick, the agent's button is gone as well as the plain one.
        QCOMPARE(actionTitles(*has), QStringList{});
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitOperationSheetTest)
#include "test_commit_operation_sheet.moc"
