/*
 * Checks how a stash is presented: first its two pieces of text, from made-up values, then the
 * whole detail widget over a real repository. In the second test a stash selected in the history
 * model reaches the title and warning at once, while its files are read in the background and fill
 * the diff view later. Checks on files therefore wait for the model to have contents or report a
 * failure. The steps of that test share one model and repository, so their order matters: the
 * stash that is popped at the end has to survive the steps before.
 */
#include "app/model/history_model.h"
#include "app/model/repository_fixture.h"
#include "app/ui/tokens.h"
#include "app/views/commit/commit_diff_view.h"
#include "app/views/history/stash_detail.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Finished jobs can post events whose handlers start further jobs, so one pass over the pools and
// the event loop is not enough. The rounds are a fixed number with no condition checked, so
// results that matter are still awaited by name.
void settleHistory() {
    for (int round = 0; round < 50; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// The first match in list order wins. An unknown message gives a default Stash rather than a
// failure here, which is why the caller checks the number of stashes first.
Stash stashAt(const HistoryModel& history, const QString& message) {
    for (const Stash& stash : history.stashes())
        if (stash.message == message) return stash;
    return {};
}

// Goes through the rows rather than the file list, so it tells which files have a title on show
// and in what order; a row's file is an index into files().
QStringList titles(const CommitDiffView& view) {
    QStringList shown;
    for (const CommitDiffView::Row& row : view.rows())
        if (row.kind == CommitDiffView::Row::Kind::sectionTitle) shown << view.files().at(row.file).newPath;
    return shown;
}

} // namespace

class StashDetailTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A warning is expected where the stash's branch is known and is not the current one. No value
    // stands for a detached HEAD, on either side.
    void theTexts_data() {
        QTest::addColumn<std::optional<QString>>("made");
        QTest::addColumn<std::optional<QString>>("current");
        QTest::addColumn<QString>("madeOn");
        QTest::addColumn<QString>("warning");
        const QString none;
        QTest::newRow("here") << std::optional<QString>("main") << std::optional<QString>("main")
                              << "Made on main \u00b7 just now" << none;
        QTest::newRow("elsewhere") << std::optional<QString>("feature") << std::optional<QString>("main")
                                   << "Made on feature \u00b7 just now"
                                   << "Made on feature. Applying it here puts those changes on main; git "
                                      "stops at any file both changed.";
        QTest::newRow("detached worktree")
            << std::optional<QString>("feature") << std::optional<QString>()
            << "Made on feature \u00b7 just now"
            << "Made on feature. Applying it here puts those changes on this worktree; git stops at any file "
               "both changed.";
        // With no branch to set against main there is nothing to warn of, although the two differ.
        QTest::newRow("detached stash") << std::optional<QString>() << std::optional<QString>("main")
                                        << "Made on a detached HEAD \u00b7 just now" << none;
    }
    void theTexts() {
        QFETCH(std::optional<QString>, made);
        QFETCH(std::optional<QString>, current);
        // One reading of the clock serves both the stash's date and the call, so its age is
        // exactly 20 seconds however slowly the test runs.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        Stash stash;
        stash.branch = made;
        stash.date = now.addSecs(-20);
        QTEST(StashDetail::madeOnText(stash, now), "madeOn");
        QTEST(StashDetail::warningText(stash, current), "warning");
    }

    // Two stashes over a real model: one from another branch with changes and untracked files, one
    // here holding only an untracked file; then an unreadable one, the menu and Pop.
    void theDetailOverARealModel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Start"));
        repo.git({"checkout", "-q", "-b", "feature"});
        repo.write(QStringLiteral("a.txt"), "changed\n");
        repo.write(QStringLiteral("new.txt"), "new\n");
        // Without -u, new.txt would stay in the worktree through the checkout and end up in the
        // second stash.
        repo.git({"stash", "push", "-q", "-u", "-m", "feature work"});
        repo.git({"checkout", "-q", "main"});
        repo.write(QStringLiteral("only.txt"), "only\n");
        repo.git({"stash", "push", "-q", "-u", "-m", "just untracked"});

        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
        settleHistory();
        QCOMPARE(history.stashes().size(), 2);

        StashDetail detail(*model, history);
        detail.resize(620, 560);
        detail.show();
        CommitDiffView& diff = *detail.diffView();
        history.selectStash(stashAt(history, QStringLiteral("feature work")));
        // The later push took stash@{0}, moving this entry from 0 to 1.
        QCOMPARE(detail.title(), QStringLiteral("Stash \u00b7 stash@{1}"));
        QVERIFY(detail.warning().startsWith(QStringLiteral("Made on feature. ")));
        QTRY_VERIFY_WITH_TIMEOUT(history.stashContents().has_value(), 20000);
        QCOMPARE(titles(diff), (QStringList{"a.txt", "new.txt"}));
        QCOMPARE(diff.status(), CommitDiffView::Status::none);
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&detail, dark);
            QVERIFY(saveGrab(detail, dark ? "stash-detail-dark.png" : "stash-detail-light.png"));
        }

        history.selectStash(stashAt(history, QStringLiteral("just untracked")));
        QCOMPARE(detail.warning(), QString());
        // This relies on the selection having dropped the former contents; were they kept, the
        // wait would end at once and the titles would still be those of the first stash.
        QTRY_VERIFY_WITH_TIMEOUT(history.stashContents().has_value(), 20000);
        QCOMPARE(titles(diff), QStringList{"only.txt"});
        QCOMPARE(diff.files().size(), 1);
        // A code search marks its matches in the stash's lines as in a commit's.
        history.setSearchTarget(HistoryModel::SearchTarget::code);
        // The spaces around the word check that the query is trimmed before it is marked.
        history.search(QStringLiteral(" only "));
        QCOMPARE(diff.diffQuery(), QStringLiteral("only"));
        history.search(QString());
        QCOMPARE(diff.diffQuery(), QString());
        history.setSearchTarget(HistoryModel::SearchTarget::commits);
        settleHistory();
        QTRY_VERIFY_WITH_TIMEOUT(history.stashContents().has_value(), 20000);

        // An entry git cannot read says so instead of calling itself empty.
        Stash gone = stashAt(history, QStringLiteral("just untracked"));
        // Everything but the hash comes from a real entry, so the failure can come only from
        // reading an object the repository does not have.
        gone.hash = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        history.selectStash(gone);
        QTRY_VERIFY_WITH_TIMEOUT(history.stashContentsFailed(), 20000);
        QCOMPARE(diff.status(), CommitDiffView::Status::message);
        QCOMPARE(diff.statusMessage(), QStringLiteral("Could not read this stash's changes."));
        // The files of the stash shown before must not stay under the message.
        QVERIFY(diff.files().isEmpty());

        // The menu asks for the sheets; Pop puts the file back and the entry leaves the list.
        const Stash here = stashAt(history, QStringLiteral("just untracked"));
        history.selectStash(here);
        QMenu* menu = detail.menuButton()->menu();
        // Emitted by hand because the menu is not opened here; whatever is prepared on showing has
        // to be done before its actions are read.
        Q_EMIT menu->aboutToShow();
        QStringList items;
        for (QAction* action : menu->actions())
            items << action->text();
        QCOMPARE(items, (QStringList{"New Branch from Stash\u2026", "", "Drop\u2026"}));
        menu->actions().last()->trigger();
        QVERIFY(history.sheet());
        QCOMPARE(history.sheet()->id(), BranchSheet::dropStash(here).id());
        // Drop has only asked for its sheet. Clearing that unconfirmed leaves the entry in place
        // for Pop.
        history.setSheet(std::nullopt);
        detail.popButton()->click();
        // Stashing with -u removed the file from the worktree, so its presence shows that the pop
        // has restored it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(repo.path() + QStringLiteral("/only.txt")), 20000);
        // git puts the files back before it drops the entry.
        QTRY_COMPARE_WITH_TIMEOUT(repo.git({"stash", "list"}).trimmed().split(QLatin1Char('\n')).size(), 1,
                                  20000);
        // Work set off by the pop ends here, while the widget, model and temporary repository
        // still exist.
        settleHistory();
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(StashDetailTest)
#include "test_stash_detail.moc"
