#include "app/model/branch_state.h"
#include "app/model/history_model.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_fixture.h"
#include "app/ui/elided_label.h"
#include "app/ui/tokens.h"
#include "app/views/branches/branches_column.h"
#include "app/views/commit/commit_detail.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/commit/rows_cover.h"
#include "app/views/history/commit_list.h"
#include "app/views/history/history_log.h"
#include "app/views/history/history_view.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/pool_gate.h"
#include "support/widgets_test_main.h"

#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

void settleHistory() {
    for (int round = 0; round < 50; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

QStringList actionTexts(QMenu* menu) {
    Q_EMIT menu->aboutToShow();
    QStringList texts;
    for (const QAction* each : menu->actions())
        texts << each->text();
    return texts;
}

} // namespace

class HistoryViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The scope's title is cut to the log's width as the column is resized, not only as it changes.
    void theScopeTitleFollowsTheWidth() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Whole in the widest log whatever the font, cut in a narrow one.
        const QString branch = QStringLiteral("feature/a-name-too-long-for-a-narrow-log");
        repo.git({"checkout", "-q", "-b", branch});
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), branch));
        settleHistory();
        HistoryLog log(*model, history);
        log.resize(1000, 400);
        log.show();
        QVERIFY(QTest::qWaitForWindowExposed(&log));
        auto* title = log.findChild<ElidedLabel*>(QStringLiteral("historyScope"));
        QVERIFY(title);
        QTRY_COMPARE(title->shownText(), branch);
        log.resize(300, 400);
        QTRY_VERIFY(title->shownText().contains(QChar(0x2026)));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->shownText()) <= title->contentsRect().width());
        log.resize(1000, 400);
        QTRY_COMPARE(title->shownText(), branch);
        settleHistory();
        settle(*model);
    }

    void thePaneOverARealModel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Only commit"));
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
        settleHistory();

        HistoryView pane(*model);
        pane.resize(1140, 600);
        pane.show();
        HistoryLog& log = *pane.log();
        QCOMPARE(log.scopeTitle(), QStringLiteral("main"));
        QCOMPARE(log.countText(), QStringLiteral("1 commit"));
        QCOMPARE(actionTexts(log.actionsButton()->menu()),
                 (QStringList{"Remotes\u2026", "Reflog\u2026", "Submodules\u2026"}));
        history.select(history.commits().first());
        settleHistory();
        const CommitDiffView& diff = *static_cast<CommitDetail*>(pane.detail())->diffView();
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&pane, dark);
            // Grabbed once the event loop has run: the message the detail replaced when it was given
            // its actions is deleted only then, and till then it lies over the file list.
            QTest::qWait(20);
            // Nor while the detail holds its painting for the commit's diff, which under load outlasts that.
            QTRY_VERIFY(!diff.isHeld());
            QCOMPARE(widgetsOverRow(diff, CommitDiffView::Row::Kind::fileListSummary), QList<QWidget*>());
            QVERIFY(saveGrab(pane, dark ? "history-pane-dark.png" : "history-pane-light.png"));
        }

        // While a file's history is read, the count says nothing rather than "0+ commits".
        {
            PoolGate gate;
            QCoro::Task<> showing =
                history.showFile(QStringLiteral("a.txt"), HistoryModel::FileTab::changes, std::nullopt);
            QCOMPARE(log.countText(), QString());
            gate.open();
            run(std::move(showing));
        }
        QCOMPARE(log.countText(), QStringLiteral("1 commit"));
        run(history.closeFile(std::nullopt));
        settleHistory();

        // Spaces show the clear button but are no search.
        QTest::keyClicks(log.searchField(), "  ");
        QVERIFY(log.findChild<QToolButton*>("clearSearch")->isVisibleTo(&log));
        QCOMPARE(log.countText(), QStringLiteral("1 commit"));
        QTest::keyClicks(log.searchField(), "nothing like it");
        // Till git answers, the list shown answers no search: nothing counts it as matches.
        QCOMPARE(log.countText(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(log.countText(), QStringLiteral("0 matches"), 20000);
        QVERIFY(CommitList::message(history));
        // Nor is an empty answer to the former search told as this one's.
        QTest::keyClick(log.searchField(), Qt::Key_Backspace);
        QCOMPARE(log.countText(), QString());
        QVERIFY(!CommitList::message(history));
        QTRY_COMPARE_WITH_TIMEOUT(log.countText(), QStringLiteral("0 matches"), 20000);
        log.findChild<QToolButton*>("clearSearch")->click();
        QCOMPARE(log.searchField()->text(), QString());
        history.setSearchTarget(HistoryModel::SearchTarget::code);
        QCOMPARE(log.searchField()->placeholderText(), QStringLiteral("Code added or removed"));
        settleHistory();

        // One setting for every pane.
        HistoryView other(*model);
        QVERIFY(pane.branches()->isVisibleTo(&pane));
        const QSize wide = pane.minimumSizeHint();
        log.branchesToggle()->click();
        QVERIFY(!pane.branches()->isVisibleTo(&pane));
        QVERIFY(!other.branches()->isVisibleTo(&other));
        // Hiding them gives back their 190, and the divider beside them where the columns' own least,
        // which follows the font, sets the pane's.
        const int given = wide.width() - pane.minimumSizeHint().width();
        QVERIFY2(given == 190 || given == 191, qPrintable(QString::number(given)));
        QCOMPARE(log.branchesToggle()->toolTip(), QStringLiteral("Show the branches"));
        Preferences::shared().setHistoryShowsBranches(true);

        repo.git({"checkout", "-q", "--detach"});
        run(model.refresh());
        QCOMPARE(log.scopeTitle(), QStringLiteral("Detached HEAD"));

        // With LFS the menu offers the pull, which reports through the model.
        repo.write(QStringLiteral(".gitattributes"), "*.bin filter=lfs diff=lfs merge=lfs -text\n");
        run(model.refresh());
        QVERIFY(BranchState::of(*model).usesLFS());
        QMenu* actions = log.actionsButton()->menu();
        QCOMPARE(actionTexts(actions),
                 (QStringList{"Remotes\u2026", "Reflog\u2026", "Submodules\u2026", "Pull LFS Files"}));
        QAction* pull = actions->actions().last();
        QCOMPARE(pull->toolTip(),
                 QStringLiteral("Download the files kept in Git LFS in place of their pointers"));
        pull->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            OperationStatus::of(*model).notice() || OperationStatus::of(*model).errorMessage(), 20000);
        settleHistory();
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(HistoryViewTest)
#include "test_history_view.moc"
