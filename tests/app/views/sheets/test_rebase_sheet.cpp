#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/views/sheets/branch_sheet_view.h"
#include "app/views/sheets/commit_column.h"
#include "app/views/sheets/merge_branch_sheet.h"
#include "app/views/sheets/rebase_facts.h"
#include "app/views/sheets/rebase_sheet.h"
#include "app/views/sheets/reset_sheet.h"
#include "operation_fixture.h"
#include "support/side_merge.h"
#include "support/widgets_test_main.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

QList<Commit> commits(int count) {
    QList<Commit> list;
    for (int i = 1; i <= count; ++i) {
        Commit commit;
        commit.hash = QString::number(i).repeated(40).left(40);
        commit.subject = QStringLiteral("c%1").arg(i);
        list << commit;
    }
    return list;
}

QStringList texts(const QList<FactLine>& lines) {
    QStringList list;
    for (const FactLine& line : lines)
        list << line.text;
    return list;
}

// main tracks origin/main and has one commit of its own; "target" has two commits main lacks.
struct Diverged {
    TempRepo repo;
    std::shared_ptr<TempRepo> origin;
    Diverged() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        origin = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        repo.branch(QStringLiteral("target"));
        repo.branch(QStringLiteral("behind"));
        repo.commitFile(QStringLiteral("mine.txt"), "m\n", QStringLiteral("mine"));
        repo.checkout(QStringLiteral("target"));
        repo.commitFile(QStringLiteral("t1.txt"), "1\n", QStringLiteral("target 1"));
        repo.commitFile(QStringLiteral("t2.txt"), "2\n", QStringLiteral("target 2"));
        repo.checkout(QStringLiteral("main"));
    }
};

} // namespace

class RebaseSheetTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    void columnsShowFiveAndCountTheRest_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("lines");
        QTest::newRow("empty") << 0 << "Title" << 1;
        QTest::newRow("five") << 5 << "5555555 c5" << 6;
        QTest::newRow("six") << 6 << "and 1 more" << 7;
    }
    void columnsShowFiveAndCountTheRest() {
        QFETCH(int, count);
        QFETCH(QString, last);
        QFETCH(int, lines);
        const CommitColumn column(QStringLiteral("Title"), commits(count));
        QCOMPARE(column.lines().size(), lines);
        QCOMPARE(column.lines().last(), last);
        QCOMPARE(CommitColumn(QString(), commits(5), nullptr, 5, 205).lines().last(),
                 QStringLiteral("and 200 more"));
    }

    void factsSayHowTheRebaseGoes() {
        QCOMPARE(texts(RebaseFacts::lines(QStringList(), 0, false)),
                 QStringList{QStringLiteral("git expects no conflicts.")});
        QCOMPARE(
            texts(RebaseFacts::lines(QStringList{QStringLiteral("src/app/main.c")}, 1, true)),
            (QStringList{
                QStringLiteral("main.c changed on both sides and will conflict. The rebase stops there, for "
                               "you or an agent to settle."),
                QStringLiteral("1 uncommitted file is put aside first and brought back after."),
                QStringLiteral("An agent is working in this worktree and will see the files change under "
                               "it.")}));
        QCOMPARE(
            texts(RebaseFacts::lines(std::nullopt, 2, false)),
            (QStringList{QStringLiteral("git could not tell ahead of time whether it conflicts."),
                         QStringLiteral("2 uncommitted files are put aside first and brought back after.")}));
        const QStringList five{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                               QStringLiteral("d"), QStringLiteral("x/e")};
        QVERIFY(RebaseFacts::lines(five, 0, false)
                    .first()
                    .text.startsWith(QStringLiteral("a, b, c, d and 1 more changed")));
    }

    void showsEachStateAndRebases() {
        Diverged diverged;
        diverged.repo.write(QStringLiteral("a.txt"), "changed\n");
        diverged.repo.write(QStringLiteral("untracked.txt"), "u\n");
        auto model = makeViewModel(diverged.repo.path(), watchers);
        run(model.start());
        setAgentBusy(model, false);

        // Nothing comes in: nothing to do, even with commits of its own.
        Presented nothing;
        auto* sheet = nothing.show(new RebaseSheet(model.get(), QStringLiteral("behind"), nothing.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(
            factTexts(*sheet), QStringList{QStringLiteral("main already starts from behind as it is now.")},
            60000);
        QCOMPARE(actionTitles(*sheet), QStringList{});

        Presented ready;
        sheet = ready.show(new RebaseSheet(model.get(), QStringLiteral("target"), ready.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(factTexts(*sheet).size(), 3, 60000);
        // Only the tracked change is put aside; the upstream makes a force push needed.
        QCOMPARE(
            factTexts(*sheet),
            (QStringList{
                QStringLiteral("git expects no conflicts."),
                QStringLiteral("1 uncommitted file is put aside first and brought back after."),
                QStringLiteral("main is on origin/main. After the rebase, pushing it needs a force push.")}));
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Ask Agent to Rebase"), QStringLiteral("*Rebase")}));
        const auto labels = sheet->findChildren<QLabel*>();
        QStringList shown;
        for (const QLabel* label : labels)
            shown << label->text();
        QVERIFY(shown.contains(
            QStringLiteral("Replays the commit main has on top of target, so the branch starts from "
                           "the latest target.")));
        QVERIFY(shown.contains(QStringLiteral("Comes in underneath: 2 commits on target")));
        ready.grab(QStringLiteral("rebase-sheet"));
        setAgentBusy(model, true);
        QCOMPARE(actionTitles(*sheet),
                 (QStringList{QStringLiteral("Rebase"), QStringLiteral("*Ask Agent to Rebase")}));
        setAgentBusy(model, false);

        sheet->action(QStringLiteral("Rebase"))->click();
        settleSheet();
        QVERIFY(!sheet->action(QStringLiteral("Rebase"))->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(ready.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QCOMPARE(OperationStatus::of(*model).notice(), QStringLiteral("Rebased main onto target."));
        QCOMPARE(diverged.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD~1")}).trimmed(),
                 diverged.repo.git({QStringLiteral("rev-parse"), QStringLiteral("target")}).trimmed());
        QCOMPARE(diverged.repo.read(QStringLiteral("a.txt")), QByteArray("changed\n"));

        // Only behind: nothing of its own to replay, and the rebase brings it up to its target.
        Presented behind;
        diverged.repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"),
                           QStringLiteral("target")});
        run(model.refresh());
        diverged.repo.checkout(QStringLiteral("behind"));
        run(model.refresh());
        sheet = behind.show(new RebaseSheet(model.get(), QStringLiteral("target"), behind.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(
            actionTitles(*sheet),
            (QStringList{QStringLiteral("Ask Agent to Rebase"), QStringLiteral("*Rebase")}), 60000);
        QStringList said;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            said << label->text();
        QVERIFY(said.contains(QStringLiteral("Replays the 0 commits behind has on top of target, so the "
                                             "branch starts from the latest target.")));
        sheet->action(QStringLiteral("Rebase"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(behind.dismissed, 1, 60000);
        QCOMPARE(diverged.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed(),
                 diverged.repo.git({QStringLiteral("rev-parse"), QStringLiteral("target")}).trimmed());
        settle(*model);
    }

    // main has a merge of its own: the sheet counts the commits git picks, says the merge is
    // flattened, and the rebase makes exactly that many commits, none of them a merge.
    void countsWhatGitReplaysAndSaysAMergeIsFlattened() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        repo.branch(QStringLiteral("feat"));
        repo.commitFile(QStringLiteral("m.txt"), "m\n", QStringLiteral("main m"));
        mergeSideCommit(repo, QStringLiteral("side"), QStringLiteral("s.txt"), QStringLiteral("side s"));
        repo.commitFile(QStringLiteral("n.txt"), "n\n", QStringLiteral("main n"));
        repo.checkout(QStringLiteral("feat"));
        repo.commitFile(QStringLiteral("f.txt"), "f\n", QStringLiteral("feat f"));
        repo.checkout(QStringLiteral("main"));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        setAgentBusy(model, false);

        Presented presented;
        auto* sheet =
            presented.show(new RebaseSheet(model.get(), QStringLiteral("feat"), presented.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(
            factTexts(*sheet),
            (QStringList{
                QStringLiteral("The merge commit is flattened: git replays the commits it brought in, "
                               "not the merge."),
                QStringLiteral("git expects no conflicts.")}),
            60000);
        QStringList shown;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            shown << label->text();
        QVERIFY2(shown.contains(QStringLiteral("Replays the 3 commits main has on top of feat, so the branch "
                                               "starts from the latest feat.")),
                 qPrintable(shown.join(u'|')));
        presented.grab(QStringLiteral("rebase-sheet-merge"));

        sheet->action(QStringLiteral("Rebase"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
        awaitOperationEnd(*model);
        QCOMPARE(
            repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("feat..HEAD")})
                .trimmed(),
            QStringLiteral("3"));
        QCOMPARE(repo.git({QStringLiteral("rev-list"), QStringLiteral("--merges"), QStringLiteral("HEAD")})
                     .trimmed(),
                 QString());
        settle(*model);
    }

    void theRouterShowsTheseSheets() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        const BranchSheetView merge(*model, *HistoryModel::of(*model),
                                    BranchSheet::merge(QStringLiteral("main")), {});
        QVERIFY(qobject_cast<MergeBranchSheet*>(merge.content()));
        const BranchSheetView rebase(*model, *HistoryModel::of(*model),
                                     BranchSheet::rebase(QStringLiteral("main")), {});
        QVERIFY(qobject_cast<RebaseSheet*>(rebase.content()));
        const BranchSheetView reset(*model, *HistoryModel::of(*model),
                                    BranchSheet::reset(commitAt(repo, QStringLiteral("HEAD"))), {});
        QVERIFY(qobject_cast<ResetSheet*>(reset.content()));
        QCOMPARE(reset.width(), 460);
        settleSheet();
        settle(*model);
    }

    void anUnreadablePreviewSaysSo() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Presented presented;
        auto* sheet = presented.show(
            new RebaseSheet(model.get(), QStringLiteral("no-such-branch"), presented.dismiss()));
        QTRY_COMPARE_WITH_TIMEOUT(factTexts(*sheet),
                                  QStringList{QStringLiteral("Could not read what the rebase would replay.")},
                                  60000);
        QCOMPARE(actionTitles(*sheet), QStringList{});
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(RebaseSheetTest)
#include "test_rebase_sheet.moc"
