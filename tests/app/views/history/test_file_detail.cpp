/*
 * Checks the view of a single file's history against real git repositories: the shortened path,
 * the Changes and Blame tabs, opening the editor, the facts about a picked commit and the ways
 * back to the whole history. Each model test starts a ViewModel, loads the whole history, narrows
 * it to a file and only then builds a FileDetail over it. The view and the test share one
 * HistoryModel, so a click is checked in the model and a selection made in the model is checked in
 * the view. Git's work runs on thread pools, so results are read only after settling.
 */
#include "app/model/history_model.h"
#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/views/common/agent_label.h"
#include "app/views/history/blame_list.h"
#include "app/views/history/file_commit_changes.h"
#include "app/views/history/file_detail.h"
#include "app/views/history/file_scope_bar.h"
#include "app/views/history/path_text.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Workers are waited for first, then the events they posted are handled; handling one may start
// more work, so a single round would see only the first step of a chain. It runs a fixed 50 rounds
// and reports nothing if work is still left, so state that a click or request changes later is
// awaited with QTRY first.
void settleHistory() {
    for (int round = 0; round < 50; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

} // namespace

class FileDetailTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void pathsSplitAndKeepTheirName() {
        // The folder part keeps its trailing slash, so the two parts joined give the path again; a
        // file at the top has an empty folder.
        QCOMPARE(PathText::split("README.md"), std::make_pair(QString(), QStringLiteral("README.md")));
        QCOMPARE(PathText::split("src/app/main.cpp"),
                 std::make_pair(QStringLiteral("src/app/"), QStringLiteral("main.cpp")));
        PathText text;
        text.setPath(QStringLiteral("a/very/long/folder/path/that/goes/on/main.cpp"));
        // The path has 45 characters and gets the room of 16 x's, measured in the widget's own
        // font so that the result does not hang on which fonts are installed. The cut has to fall
        // in the folders, at the front.
        const QString shown = text.shownText(QFontMetrics(text.font()).horizontalAdvance("xxxxxxxxxxxxxxxx"));
        QVERIFY2(shown.startsWith(QStringLiteral("\u2026")) && shown.endsWith(QStringLiteral("main.cpp")),
                 qPrintable(shown));
    }

    // A file's history in a real repository model: the tabs, the editor at the target line, the
    // Changes tab before and after picking a commit, and the ways back to the whole history.
    void theFileDetailOverARealModel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("notes.txt"), "other\n", QStringLiteral("Start"));
        // The trailer in this message is what makes the older of the file's two commits an
        // agent's; the newer one has none, so the two cover both forms of the facts line.
        repo.commitFile(QStringLiteral("src/app/values.py"), "a = 1\n",
                        QStringLiteral("Add values\n\nCo-authored-by: Codex <codex@example.com>"));
        repo.commitFile(QStringLiteral("src/app/values.py"), "a = 2\n", QStringLiteral("Change values"));
        // The repository and the watchers are declared before the model, so the model is destroyed
        // first.
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        run(history.load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
        const QString path = QStringLiteral("src/app/values.py");
        run(history.showFile(path, HistoryModel::FileTab::changes, std::nullopt));
        settleHistory();
        // Two of the three commits touch the file; "Start" changes only notes.txt.
        QCOMPARE(history.commits().size(), 2);

        FileDetail detail(*model, history, path);
        detail.resize(700, 420);
        detail.show();
        QVERIFY(detail.changesButton()->isChecked());
        history.select(std::nullopt);
        // A child widget counts as visible only while its window is shown, hence show() before
        // this.
        QVERIFY(detail.findChild<QLabel*>("pickACommit")->isVisible());

        QList<std::pair<QUrl, int>> opened;
        // Stands in for a real editor and notes each request, so that the test starts no program.
        detail.setEditorOpener([&](const QUrl& file, int line) { opened.append({file, line}); });
        detail.openInEditor();
        run(history.showFile(path, HistoryModel::FileTab::changes, 42));
        detail.openInEditor();
        const QUrl file =
            QUrl::fromLocalFile(testing::selectedWorktree(*model) + QStringLiteral("/src/app/values.py"));
        QCOMPARE(opened, (QList<std::pair<QUrl, int>>{{file, 1}, {file, 42}}));

        // Blame and back: the field follows the switch, nothing reloads.
        int reloads = 0;
        // Connected only now, so that the loads above are not counted; the four tab switches below
        // must leave the counter at 0.
        connect(&history, &HistoryModel::commitsChanged, this, [&] { ++reloads; });
        detail.blameButton()->click();
        QCOMPARE(history.fileTab(), HistoryModel::FileTab::blame);
        QVERIFY(detail.blameList()->isVisible());
        detail.changesButton()->click();
        QCOMPARE(history.fileTab(), HistoryModel::FileTab::changes);
        // Assistive technology's Toggle switches as a click does.
        QAccessible::queryAccessibleInterface(detail.blameButton())
            ->actionInterface()
            ->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(history.fileTab(), HistoryModel::FileTab::blame);
        // The tab that is not showing stays enabled, or there would be no way to switch back to
        // it.
        QVERIFY(detail.changesButton()->isEnabled() && !detail.changesButton()->isChecked());
        detail.changesButton()->click();
        QCOMPARE(history.fileTab(), HistoryModel::FileTab::changes);
        QCOMPARE(reloads, 0);

        history.select(history.commits().first());
        settleHistory();
        QVERIFY(!detail.findChild<QLabel*>("pickACommit")->isVisible());
        QCOMPARE(detail.findChild<QLabel*>("commitSubject")->text(), QStringLiteral("Change values"));
        // The part between author and hash depends on the commit's date, so only the two ends of
        // the text are checked.
        const QString facts = detail.commitChanges()->factsText();
        QVERIFY2(facts.startsWith(QStringLiteral("Test User \u00b7 ")), qPrintable(facts));
        QVERIFY(facts.endsWith(history.commits().first().shortHash()));
        // Drawn as pieces: no agent here, so no agent label.
        QCOMPARE(detail.findChild<QLabel*>("shortHash")->text(), history.commits().first().shortHash());
        QVERIFY(!detail.commitChanges()->findChild<AgentLabelView*>());
        // An agent's commit names it with its symbol, after the author.
        history.select(history.commits().last());
        settleHistory();
        // Exactly one label: picking a commit must not add a second one for the same agent.
        QCOMPARE(detail.commitChanges()->findChildren<AgentLabelView*>().size(), 1);
        QVERIFY(
            detail.commitChanges()->factsText().startsWith(QStringLiteral("Test User \u00b7 Codex \u00b7 ")));
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&detail, dark);
            QVERIFY(saveGrab(detail, dark ? QStringLiteral("file-detail-agent-dark.png")
                                          : QStringLiteral("file-detail-agent-light.png")));
        }
        // Back to the commit without an agent, for the second pair of images and as the commit
        // that "Whole Commit" has to keep.
        history.select(history.commits().first());
        settleHistory();
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&detail, dark);
            QVERIFY(saveGrab(detail, dark ? QStringLiteral("file-detail-dark.png")
                                          : QStringLiteral("file-detail-light.png")));
        }

        // "Whole Commit" leaves the file with that commit still picked.
        const Commit picked = *history.selectedCommit();
        // The click only sets the change going, so the test waits for the file to be gone. The
        // picked commit was copied beforehand, as the list it came from is replaced by the whole
        // log of three.
        detail.findChild<QAbstractButton*>("wholeCommit")->click();
        QTRY_VERIFY(!history.file());
        settleHistory();
        QCOMPARE(history.selectedCommit()->hash, picked.hash);
        QCOMPARE(history.commits().size(), 3);

        // The scope bar's close button leaves the file's history as well.
        run(history.showFile(path, HistoryModel::FileTab::blame, std::nullopt));
        // The bar is tried on a file history opened afresh, since "Whole Commit" has already left
        // the first one.
        FileScopeBar bar(history, path);
        bar.resize(320, bar.sizeHint().height());
        bar.show();
        QVERIFY(saveGrab(bar, QStringLiteral("file-scope-bar.png")));
        bar.findChild<QToolButton*>("closeFileHistory")->click();
        QTRY_VERIFY(!history.file());
        settleHistory();
        // Lets the model's remaining work end before the model and its repository are destroyed.
        settle(*model);
    }

    // Opened from the review over a picked commit, a file's history keeps that commit only when it
    // changed the file; otherwise the file's newest commit shows, never another file's diff under
    // the file's name.
    void aFileHistoryKeepsOnlyACommitOfTheFile() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("notes.txt"), "start\n", QStringLiteral("Start"));
        const QString added =
            repo.commitFile(QStringLiteral("diff.c"), "int a;\n", QStringLiteral("Add diff"));
        const QString changed =
            repo.commitFile(QStringLiteral("diff.c"), "int b;\n", QStringLiteral("Change diff"));
        // The newest commit of all does not touch diff.c, so "newest in the log" and "newest of
        // the file" are different commits here.
        const QString other = repo.commitFile(QStringLiteral("notes.txt"), "more\n", QStringLiteral("Notes"));
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        HistoryModel& history = *HistoryModel::of(*model);
        const QString path = QStringLiteral("diff.c");
        struct Case {
            QString picked, shown, subject;
        };
        // The first case picks the notes.txt commit and must land on "Change diff". The second
        // picks the older commit of diff.c and must stay there; a model that simply chose the
        // newest would pass the first case and fail this one.
        for (const Case& each : {Case{other, changed, QStringLiteral("Change diff")},
                                 Case{added, added, QStringLiteral("Add diff")}}) {
            // Each case starts from the whole log, where a commit that does not touch the file can
            // be picked.
            run(history.load(repo.repository(), testing::selectedWorktree(*model), std::nullopt));
            settleHistory();
            const auto picked =
                std::find_if(history.commits().cbegin(), history.commits().cend(),
                             [&](const Commit& commit) { return commit.hash == each.picked; });
            // Checked before the iterator is dereferenced: a hash that is not in the log would
            // leave it at the end.
            QVERIFY(picked != history.commits().cend());
            history.select(*picked);
            settleHistory();

            ReviewOperations::of(*model).showFileHistory(path, HistoryFileTab::changes, std::nullopt);
            // showFileHistory hands back nothing to wait on here, so the file's appearance in the
            // model is the sign that the request went through.
            QTRY_COMPARE(history.file(), std::optional<QString>(path));
            settleHistory();
            FileDetail detail(*model, history, path);
            detail.resize(700, 420);
            detail.show();
            settleHistory();
            QCOMPARE(history.selectedCommit()->hash, each.shown);
            QCOMPARE(detail.findChild<QLabel*>("commitSubject")->text(), each.subject);
            // The subject alone could be right over the wrong diff, so the diff itself has to hold
            // one file, and that file has to be diff.c.
            QCOMPARE(history.fileDiff().size(), 1);
            QCOMPARE(history.fileDiff().first().newPath, path);
            // Leaves the file while the view is still alive; the view goes at the end of each
            // round, and the next case loads the whole log again.
            run(history.closeFile(std::nullopt));
            settleHistory();
        }
        settle(*model);
    }
};

// The test class is declared in a .cpp file, so its moc output is included at the end, after the
// class it describes.
CORVASK_WIDGETS_TEST_MAIN(FileDetailTest)
#include "test_file_detail.moc"
