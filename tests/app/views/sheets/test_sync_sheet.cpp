/*
 * Checks the sheet that brings a diverged branch together with its upstream, by rebase or by
 * merge. Diverged builds real repositories in which main and origin/main have each moved on, a
 * view model is started on them, and the sheet works out a preview before its action is enabled.
 * One test goes through the window's dialog with the Return key, the other through the sheet
 * itself with both ways. The resulting log is read back from git, newest commit first.
 */
#include "app/model/branch_state.h"
#include "app/model/operation_status.h"
#include "app/views/sheets/sync_sheet.h"
#include "kit/history/log_scope.h"
#include "operation_fixture.h"
#include "support/commit_subjects.h"
#include "support/widgets_test_main.h"

#include <QDialog>
#include <QKeyEvent>

using namespace corvask;
using namespace corvask::testing;

namespace {

// main tracks origin/main; another clone pushed two commits, and main made one of its own.
struct Diverged {
    TempRepo repo;
    std::shared_ptr<TempRepo> origin;
    QTemporaryDir otherFolder;

    // The order makes the divergence: "base" is pushed before the clone so that both sides share
    // it, the clone pushes its two commits, and only then does main add its own. That leaves main
    // 1 ahead and 2 behind.
    Diverged() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("base"));
        origin = repo.addBareRemote();
        repo.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        const QString other = otherFolder.path() + QStringLiteral("/other");
        Git(otherFolder.path()).run({QStringLiteral("clone"), QStringLiteral("-q"), origin->path(), other});
        // Each name serves as both file name and commit subject, so every commit adds a file of
        // its own and none can conflict with mine.txt.
        for (const char* name : {"theirs 1", "theirs 2"}) {
            QFile file(other + QLatin1Char('/') + QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            Git(other).run({QStringLiteral("add"), QStringLiteral("-A")});
            Git(other).run({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                            QString::fromLatin1(name)});
        }
        Git(other).run(
            {QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("main")});
        // Fetching moves origin/main to "theirs 2" but leaves main alone. Without it, this
        // repository would not know of the two commits and would not count as diverged.
        repo.git({QStringLiteral("fetch"), QStringLiteral("-q")});
        repo.commitFile(QStringLiteral("mine.txt"), "m\n", QStringLiteral("mine"));
    }
    // Reads at most 10 commits from HEAD, more than these histories hold, so positions in the list
    // can be checked directly.
    QStringList subjects() const {
        return testing::subjects(repo.repository().log(LogScope::head(), std::nullopt, 10, 0));
    }
};

// Keeps the order in which findChildren returns the labels; the test compares positions in this
// list to check the order of the commits shown.
QStringList labelTexts(const QWidget& sheet) {
    QStringList texts;
    for (const QLabel* label : sheet.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

class SyncSheetTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

  private Q_SLOTS:
    // In the window's dialog: Return before the preview does nothing, then runs the chosen way.
    void returnRunsTheChosenWayOnceReady() {
        Diverged diverged;
        auto model = makeViewModel(diverged.repo.path(), watchers);
        run(model.start());
        QWidget window;
        window.show();
        QDialog* dialog = SyncSheet::dialog(model.get(), &window);
        dialog->open();
        // Sent right after opening, while the action is still disabled: the dialog must stay and
        // no operation may begin.
        QTest::keyClick(dialog, Qt::Key_Return);
        QVERIFY(dialog->isVisible());
        QCOMPARE(OperationStatus::of(*model).operation(), std::nullopt);
        auto* sheet = dialog->findChild<SyncSheet*>();
        QCOMPARE(dialog->width(), SyncSheet::width);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->action(QStringLiteral("Rebase"))->isEnabled(), 60000);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 60000);
        // Rebase is the way chosen at the start, so Return puts "mine" on top of "theirs 2" with
        // no merge commit between them.
        QCOMPARE(diverged.subjects().first(), QStringLiteral("mine"));
        QCOMPARE(diverged.subjects().at(1), QStringLiteral("theirs 2"));
        delete dialog;
        settle(*model);
    }

    void rebasesOrMergesTheDivergedBranch() {
        for (bool rebasing : {true, false}) {
            // Built anew for each way, because the first pass rewrites main and leaves nothing
            // diverged for the second.
            Diverged diverged;
            auto model = makeViewModel(diverged.repo.path(), watchers);
            run(model.start());
            QVERIFY(BranchState::of(*model).hasDiverged());
            Presented presented;
            auto* sheet = presented.show(new SyncSheet(model.get(), presented.dismiss()), SyncSheet::width);
            // Return before the preview does nothing.
            QVERIFY(!sheet->action(QStringLiteral("Rebase"))->isEnabled());
            QCOMPARE(actionTitles(*sheet),
                     (QStringList{QStringLiteral("Ask Agent to Sync"), QStringLiteral("*Rebase")}));
            QTRY_VERIFY_WITH_TIMEOUT(sheet->action(QStringLiteral("Rebase"))->isEnabled(), 60000);
            settleSheet();
            const QStringList labels = labelTexts(*sheet);
            QVERIFY(labels.contains(
                QStringLiteral("You have 1 commit origin/main does not, and it has 2 commits you do "
                               "not, such as a push from another computer or a fix made on GitHub.")));
            QVERIFY(labels.contains(QStringLiteral("On origin/main, not here")));
            // The incoming commits are listed newest first, so "theirs 2" has to stand above
            // "theirs 1".
            QVERIFY(labels.indexOf(QStringLiteral("theirs 2")) < labels.indexOf(QStringLiteral("theirs 1")));
            QCOMPARE(radioTitles(*sheet),
                     (QStringList{QStringLiteral("*Rebase your 1 commit on top of origin/main"),
                                  QStringLiteral("Merge origin/main into main")}));
            QCOMPARE(factTexts(*sheet), QStringList{QStringLiteral("git expects no conflicts.")});
            if (rebasing) presented.grab(QStringLiteral("sync-sheet"));
            if (!rebasing) {
                // Picking the other way also renames the main action from Rebase to Merge, so the
                // button has to be looked up by its new title.
                radio(*sheet, QStringLiteral("Merge origin/main into main"))->click();
                settleSheet();
                QCOMPARE(actionTitles(*sheet),
                         (QStringList{QStringLiteral("Ask Agent to Sync"), QStringLiteral("*Merge")}));
            }
            sheet->action(rebasing ? QStringLiteral("Rebase") : QStringLiteral("Merge"))->click();
            // Exactly one dismissal is expected. The operation may still be running at that point,
            // so its end is awaited before the error message and the log are read.
            QTRY_COMPARE_WITH_TIMEOUT(presented.dismissed, 1, 60000);
            awaitOperationEnd(*model);
            QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
            const QStringList subjects = diverged.subjects();
            // A rebase gives "mine", "theirs 2", "theirs 1" in a straight line; a merge puts its
            // own commit first.
            if (rebasing)
                QCOMPARE(subjects.mid(0, 3), (QStringList{QStringLiteral("mine"), QStringLiteral("theirs 2"),
                                                          QStringLiteral("theirs 1")}));
            else
                QVERIFY(subjects.first().startsWith(QStringLiteral("Merge")));
            settle(*model);
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(SyncSheetTest)
#include "test_sync_sheet.moc"
