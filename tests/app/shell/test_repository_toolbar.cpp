/*
 * Checks the repository toolbar against real temporary repositories: which buttons show, their
 * labels and help, the worktree menu, and what a click does. A test arranges the repository,
 * starts the model, builds the toolbar over it and a WindowState, and then reads the items back.
 * Clicks write to shared state such as ReviewState, WindowPresentation and Preferences, or leave a
 * request in WindowState for the window to act on. Git operations run asynchronously, so their
 * results are awaited, and tests settle the model before its repository goes away.
 */
#include "app/model/branch_state.h"
#include "app/model/draft_note.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/scripted_sessions.h"
#include "app/model/window_presentation.h"
#include "app/shell/repository_toolbar.h"
#include "app/shell/repository_window.h"
#include "app/shell/window_state.h"
#include "app/ui/key_chords.h"
#include "app/ui/segmented_control.h"
#include "app/ui/spinner.h"
#include "app/ui/tokens.h"
#include "app/ui/toolbar_button.h"
#include "kit/review/review_note.h"
#include "kit/review/review_record.h"
#include "support/model_reads.h"
#include "support/operation_status_writer.h"
#include "support/registered_model.h"
#include "support/review_state_writer.h"
#include "support/widgets_test_main.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The chord's text comes from KeyChords, so the expected tooltips stay right when a shortcut is
// changed.
QString chordText(ActionId id) {
    return QStringLiteral(" (") + KeyChords::text(id) + QLatin1Char(')');
}

// Separators become three dashes, so a single list comparison covers the entries, their order and
// their grouping.
QStringList menuTexts(QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return texts;
}

// The text must match exactly, including the ellipsis character. A missing entry gives null, so
// callers check the result or rely on an entry that must be there.
QAction* menuAction(QMenu* menu, const QString& text) {
    for (QAction* action : menu->actions())
        if (action->text() == text) return action;
    return nullptr;
}

// A repository on main with a bare origin, brought into the state the case names.
std::shared_ptr<TempRepo> arrange(TempRepo& repo, const QString& state) {
    repo.commitFile(QStringLiteral("a.txt"), "a\n");
    // The caller keeps the returned origin for as long as the repository fetches from it or pushes
    // to it.
    std::shared_ptr<TempRepo> origin = repo.addBareRemote();
    if (state == QStringLiteral("no upstream")) return origin;
    // The first push records origin/main as the upstream of main. A state matching no branch
    // below, such as level, ends here with both sides on the same commit.
    repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
              QStringLiteral("origin"), QStringLiteral("main")});
    if (state == QStringLiteral("ahead 2")) {
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.commitFile(QStringLiteral("c.txt"), "c\n");
    } else if (state == QStringLiteral("behind 1") || state == QStringLiteral("diverged")) {
        // The commit is pushed and then dropped locally, which leaves main one behind origin/main.
        // For diverged, a different commit is added on top, so main is one ahead and one behind.
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet")});
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                  QStringLiteral("HEAD~1")});
        if (state == QStringLiteral("diverged")) repo.commitFile(QStringLiteral("c.txt"), "c\n");
    }
    return origin;
}

// A started model of a repository with one commit on main, and a toolbar over it.
struct Started {
    // Members are destroyed in reverse order, so the toolbar must come after the model and the
    // state it points to.
    TempRepo repo;
    ViewModel model;
    WindowState state;
    std::unique_ptr<RepositoryToolbar> toolbar;

    explicit Started(RecordingWatchers& watchers) {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        toolbar = std::make_unique<RepositoryToolbar>(model.model(), &state);
    }
    // The toolbar goes first so that it no longer listens while the model finishes its work, and
    // the repository is still on disk when that work ends.
    ~Started() {
        toolbar.reset();
        settle(*model);
    }
};

} // namespace

class RepositoryToolbarTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void pullAndPushFollowTheBranch_data() {
        QTest::addColumn<QString>("state");
        // Two entries are expected in each row, because the toolbar offers either Pull with Push
        // or, once both sides have moved, Sync with Force Push.
        QTest::addColumn<QStringList>("shown"); // labels of the pull/push or sync/force-push pair
        QTest::addColumn<QStringList>("help");
        QTest::newRow("ahead 2") << QStringLiteral("ahead 2") << QStringList{"Pull", "Push 2"}
                                 << QStringList{"Pull", "Push 2 commits"};
        QTest::newRow("no upstream") << QStringLiteral("no upstream") << QStringList{"Pull", "Push"}
                                     << QStringList{"Pull", "Push and set upstream"};
        QTest::newRow("level") << QStringLiteral("level") << QStringList{"Pull", "Push"}
                               << QStringList{"Pull", "Push 0 commits"};
        QTest::newRow("behind 1") << QStringLiteral("behind 1") << QStringList{"Pull 1", "Push"}
                                  << QStringList{"Pull 1 commits", "Push 0 commits"};
        QTest::newRow("diverged")
            << QStringLiteral("diverged") << QStringList{"Sync…", "Force Push…"}
            << QStringList{"main and origin/main have both moved: rebase onto it, or merge it in",
                           "Push over what origin/main has, after rewriting the branch here"};
    }
    void pullAndPushFollowTheBranch() {
        QFETCH(QString, state);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, help);
        TempRepo repo;
        std::shared_ptr<TempRepo> origin = arrange(repo, state);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        WindowState windowState;
        RepositoryToolbar toolbar(model.model(), &windowState);

        QStringList labels, helps;
        // All four buttons are walked and the hidden ones skipped, so a pair that wrongly shows
        // beside the other makes the list longer and fails the comparison.
        for (ToolbarButton* button :
             {toolbar.syncButton(), toolbar.forcePushButton(), toolbar.pullButton(), toolbar.pushButton()}) {
            if (!toolbar.shows(button)) continue;
            labels.append(button->label());
            helps.append(button->toolTip());
        }
        QCOMPARE(labels, shown);
        QCOMPARE(helps, help);
        if (toolbar.shows(toolbar.syncButton())) {
            // Sync and Force Push do not run git on the click. Each raises a request in
            // WindowPresentation, and the test checks just that.
            toolbar.syncButton()->click();
            QVERIFY(WindowPresentation::of(*model)->asksToSync());
            toolbar.forcePushButton()->click();
            QVERIFY(WindowPresentation::of(*model)->asksToForcePush());
        }
        settle(*model);
    }

    void fetchHelpCountsTheRemotes_data() {
        QTest::addColumn<int>("remotes");
        // Rows with no remote and one remote share the plain help; the count appears with three.
        QTest::addColumn<QString>("help");
        QTest::newRow("none") << 0 << QStringLiteral("Fetch");
        QTest::newRow("one") << 1 << QStringLiteral("Fetch");
        QTest::newRow("three") << 3 << QStringLiteral("Fetch from all 3 remotes");
    }
    void fetchHelpCountsTheRemotes() {
        QFETCH(int, remotes);
        QFETCH(QString, help);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // The list holds the remotes until the end of the test, so they are there when the model
        // reads the repository.
        QList<std::shared_ptr<TempRepo>> kept;
        for (int index = 0; index < remotes; ++index)
            kept.append(repo.addBareRemote(QStringLiteral("remote%1").arg(index)));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        WindowState windowState;
        RepositoryToolbar toolbar(model.model(), &windowState);
        QCOMPARE(toolbar.fetchButton()->toolTip(), help);
        QVERIFY(toolbar.shows(toolbar.fetchButton()));
        settle(*model);
    }

    void reviewItemsShowWithReviewAndHistory() {
        Started started(watchers);
        RegisteredModel model = started.model.model();
        RepositoryToolbar& toolbar = *started.toolbar;
        using Items = QList<QWidget*>;
        // The whole list is compared, which fixes the order of the items as well as which ones are
        // there.
        QCOMPARE(toolbar.shownItems(),
                 (Items{toolbar.worktreeButton(), toolbar.fetchButton(), toolbar.pullButton(),
                        toolbar.pushButton(), toolbar.reviewToggle()}));
        QCOMPARE(toolbar.reviewToggle()->symbol(), QStringLiteral("sidebar.right"));

        // Opening the review adds three items: the picker, the Side by Side toggle and the
        // terminal toggle. The fetch, pull and push buttons stay between them.
        toolbar.reviewToggle()->click();
        QVERIFY(ReviewState::of(*model).isReviewing());
        QCOMPARE(toolbar.shownItems(),
                 (Items{toolbar.worktreeButton(), toolbar.picker(), toolbar.splitToggle(),
                        toolbar.fetchButton(), toolbar.pullButton(), toolbar.pushButton(),
                        toolbar.terminalToggle(), toolbar.reviewToggle()}));
        QCOMPARE(toolbar.reviewToggle()->symbol(), QStringLiteral("sidebar.right.fill"));
        QCOMPARE(toolbar.terminalToggle()->accessibleName(), QStringLiteral("Hide Terminal"));
        QCOMPARE(toolbar.terminalToggle()->toolTip(),
                 QStringLiteral("Hide the terminal to focus on the review") +
                     chordText(ActionId::toggleTerminal));

        // The label, symbol and help describe what the next click will do, so they turn around
        // once the terminal is hidden.
        toolbar.terminalToggle()->click();
        QVERIFY(WindowPresentation::of(*model)->hidesTerminal());
        QCOMPARE(toolbar.terminalToggle()->accessibleName(), QStringLiteral("Show Terminal"));
        QCOMPARE(toolbar.terminalToggle()->symbol(), QStringLiteral("sidebar.left"));
        QCOMPARE(toolbar.terminalToggle()->toolTip(),
                 QStringLiteral("Show the terminal") + chordText(ActionId::toggleTerminal));

        // History: the picker stays, the layout toggle goes.
        toolbar.picker()->click(1);
        QVERIFY(WindowPresentation::of(*model)->showsHistory());
        QVERIFY(toolbar.shows(toolbar.picker()));
        QCOMPARE(toolbar.picker()->current(), 1);
        QVERIFY(!toolbar.shows(toolbar.splitToggle()));
        // Segment 0 is Changes and 1 is History. Going back brings the Side by Side toggle back,
        // as it applies to the changes.
        toolbar.picker()->click(0);
        QVERIFY(!WindowPresentation::of(*model)->showsHistory());
        QVERIFY(toolbar.shows(toolbar.splitToggle()));

        // Closing review shows the terminal again and leaves the review items out.
        toolbar.reviewToggle()->click();
        QVERIFY(!ReviewState::of(*model).isReviewing());
        QVERIFY(!WindowPresentation::of(*model)->hidesTerminal());
        QVERIFY(!toolbar.shows(toolbar.terminalToggle()));
    }

    void itemsWriteOnlyChangedValues() {
        Started started(watchers);
        RegisteredModel model = started.model.model();
        RepositoryToolbar& toolbar = *started.toolbar;
        ReviewState::of(*model).setIsReviewing(true);
        // The spy counts change signals, so choosing the segment already chosen must leave it at
        // zero.
        QSignalSpy history(WindowPresentation::of(*model), &WindowPresentation::showsHistoryChanged);
        toolbar.picker()->click(0); // already Changes
        QCOMPARE(history.count(), 0);

        Preferences& preferences = Preferences::shared();
        // The preference is shared by the process, so its value is read first and not assumed. The
        // second click puts it back.
        const bool split = preferences.splitDiff();
        toolbar.splitToggle()->click();
        QCOMPARE(preferences.splitDiff(), !split);
        QCOMPARE(toolbar.splitToggle()->isChecked(), !split);
        toolbar.splitToggle()->click();
        QCOMPARE(preferences.splitDiff(), split);
    }

    // However Side by Side is toggled (a click, Space, assistive technology's Toggle or Press), the
    // setting follows the button, and the button follows the setting.
    void sideBySideFollowsEveryWayOfToggling() {
        Started started(watchers);
        ReviewState::of(*started.model).setIsReviewing(true);
        ToolbarButton* split = started.toolbar->splitToggle();
        split->setFocus();
        Preferences& preferences = Preferences::shared();
        // The accessible interface is asked directly, so the actions are tested without any
        // assistive technology running.
        QAccessibleActionInterface* actions = QAccessible::queryAccessibleInterface(split)->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        const auto accessibly = [actions](const QString& action) { actions->doAction(action); };
        // The four ways do not take the same path through the button. In Qt, a button that is
        // toggled without a click emits toggled but not clicked, so a handler tied to clicks alone
        // would miss it.
        const QList<std::pair<const char*, std::function<void()>>> ways{
            {"click", [split] { split->click(); }},
            {"Space", [split] { QTest::keyClick(split, Qt::Key_Space); }},
            {"Toggle", [&] { accessibly(QAccessibleActionInterface::toggleAction()); }},
            {"Press", [&] { accessibly(QAccessibleActionInterface::pressAction()); }},
        };
        for (const auto& [name, toggle] : ways) {
            // The value is read anew on each pass, because each way starts from what the one
            // before it left.
            const bool before = preferences.splitDiff();
            toggle();
            // The check waits, since an action may take effect only after the event loop has run.
            QTRY_COMPARE(split->isChecked(), !before);
            QVERIFY2(preferences.splitDiff() == !before, name);
        }
        // Now the other direction: the preference is changed with no button involved, and the
        // button must follow at once.
        preferences.setSplitDiff(!preferences.splitDiff());
        QCOMPARE(split->isChecked(), preferences.splitDiff());
    }

    void roundBadgeAndReviewHelp() {
        Started started(watchers);
        RegisteredModel model = started.model.model();
        RepositoryToolbar& toolbar = *started.toolbar;
        const QString reviewChord = chordText(ActionId::toggleReview);
        QCOMPARE(toolbar.reviewToggle()->badge(), std::nullopt);
        QCOMPARE(toolbar.reviewToggle()->toolTip(),
                 QStringLiteral("Review the changes beside the terminal") + reviewChord);

        // The record is copied, changed and written back whole. Changing the copy alone would not
        // reach the toolbar.
        ReviewRecord record = ReviewState::of(*model).record();
        // The round's number is what the badge and the help show, so 3 becomes R3 and Round 3.
        record.addRound(Round{3, QStringLiteral("tree"), QStringLiteral("commit"),
                              QDateTime::currentDateTimeUtc(), QStringLiteral("Agent finished")},
                        testing::selectedWorktree(*model), true);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        QCOMPARE(toolbar.reviewToggle()->badge(), QStringLiteral("R3"));
        QCOMPARE(toolbar.reviewToggle()->toolTip(),
                 QStringLiteral("Round 3 arrived. Review what changed") + reviewChord);

        // Once the review is open the badge goes, even though the record still holds the round.
        ReviewState::of(*model).setIsReviewing(true);
        QCOMPARE(toolbar.reviewToggle()->badge(), std::nullopt);
        QCOMPARE(toolbar.reviewToggle()->toolTip(), QStringLiteral("Close the review") + reviewChord);
    }

    void rowTextJoinsWhatIsPresent_data() {
        // Optional values tell an absent agent or round from a present one, while for the notes
        // zero plays that part.
        QTest::addColumn<std::optional<QString>>("agent");
        QTest::addColumn<std::optional<qint64>>("round");
        QTest::addColumn<int>("notes");
        QTest::addColumn<QString>("text");
        using Agent = std::optional<QString>;
        using Number = std::optional<qint64>;
        QTest::newRow("title alone") << Agent() << Number() << 0 << QStringLiteral("t");
        QTest::newRow("working") << Agent(QStringLiteral("busy")) << Number() << 0
                                 << QStringLiteral("t · working");
        // An idle agent adds neither text nor a separator, so the row goes straight from the title
        // to the round.
        QTest::newRow("idle says nothing")
            << Agent(QStringLiteral("idle")) << Number(2) << 0 << QStringLiteral("t · R2 new");
        QTest::newRow("all four") << Agent(QStringLiteral("waiting")) << Number(3) << 2
                                  << QStringLiteral("t · needs permission · R3 new · 2 open");
        QTest::newRow("notes alone") << Agent() << Number() << 1 << QStringLiteral("t · 1 open");
    }
    void rowTextJoinsWhatIsPresent() {
        QFETCH(std::optional<QString>, agent);
        QFETCH(std::optional<qint64>, round);
        QFETCH(int, notes);
        QFETCH(QString, text);
        // The function is static and works from its arguments alone, so no repository or toolbar
        // is needed.
        QCOMPARE(RepositoryToolbar::rowText(QStringLiteral("t"), agent, round, notes), text);
    }

    void worktreeMenuListsRowsAndRemovesOnlyLinkedOnes() {
        Linked linked;
        auto model = makeViewModel(linked.repo.path(), watchers);
        run(model.start());
        auto sessions = std::make_unique<ScriptedSessions>();
        // The waiting agent is in the linked worktree and an idle one in the main worktree, so
        // only the linked row should mention an agent.
        sessions->add(idleAgent(SessionAccess::Kind::codex, linked.linked))->agentState = AgentState::waiting;
        sessions->add(idleAgent(SessionAccess::Kind::claude, testing::selectedWorktree(*model)));
        model.setSessions(std::move(sessions));
        ReviewRecord record = ReviewState::of(*model).record();
        // Both notes belong to the linked worktree, which gives its row 2 open and leaves the main
        // row without a count.
        for (int note = 0; note < 2; ++note)
            record.notes.append(ReviewNote::make(linked.linked, QStringLiteral("a.txt"),
                                                 ReviewNote::Side::new_, 1, QStringLiteral("a"), {},
                                                 QStringLiteral("look")));
        record.addRound(Round{3, QStringLiteral("tree"), QStringLiteral("commit"),
                              QDateTime::currentDateTimeUtc(), QStringLiteral("Agent finished")},
                        linked.linked, true);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        WindowState windowState;
        RepositoryToolbar toolbar(model.model(), &windowState);

        QCOMPARE(toolbar.worktreeButton()->label(), QStringLiteral("main (main worktree)"));
        QCOMPARE(toolbar.worktreeButton()->toolTip(), QStringLiteral("Switch worktree"));
        // The main worktree is selected here, so the menu offers no entry for removing one. It
        // appears further down, after the linked worktree is chosen.
        QCOMPARE(
            menuTexts(toolbar.worktreeMenu()),
            (QStringList{"main (main worktree)", "feature · feature · needs permission · R3 new · 2 open",
                         "---", "New Worktree…"}));
        QVERIFY(!toolbar.worktreeMenu()->actions().first()->icon().isNull()); // the checkmark
        QVERIFY(toolbar.worktreeMenu()->actions().at(1)->icon().isNull());

        // A note added, resolved or deleted counts by that note, as a toolbar made afresh counts.
        auto matchesAFreshToolbar = [&] {
            RepositoryToolbar fresh(model.model(), &windowState);
            return menuTexts(toolbar.worktreeMenu()) == menuTexts(fresh.worktreeMenu());
        };
        ReviewState::of(*model).setDraftNote(DraftNote{QStringLiteral("a.txt"),
                                                       ReviewNote::Side::new_,
                                                       1,
                                                       QStringLiteral("a"),
                                                       {},
                                                       QStringLiteral("mine")});
        // The draft names no worktree, so the note is saved to the selected one, and the count
        // appears in the main row.
        ReviewOperations::of(*model).saveDraftNote();
        QCOMPARE(menuTexts(toolbar.worktreeMenu()).first(), QStringLiteral("main (main worktree) · 1 open"));
        QVERIFY(matchesAFreshToolbar());
        // The local copy of the record still holds the two notes of the linked worktree. Deleting
        // the first takes that row from 2 open to 1 open.
        ReviewOperations::of(*model).deleteNotes({record.notes.first()});
        QCOMPARE(menuTexts(toolbar.worktreeMenu()).at(1),
                 QStringLiteral("feature · feature · needs permission · R3 new · 1 open"));
        QVERIFY(matchesAFreshToolbar());
        // The record is read again because the note just saved is not in the local copy. It is the
        // last one, and resolving it takes the count out of the main row.
        ReviewOperations::of(*model).resolveNotes({ReviewState::of(*model).record().notes.last()});
        QCOMPARE(menuTexts(toolbar.worktreeMenu()).first(), QStringLiteral("main (main worktree)"));
        QVERIFY(matchesAFreshToolbar());
        ReviewOperations::of(*model).undoResolve();
        QVERIFY(matchesAFreshToolbar());

        // The click does no git work. It leaves a request in the window state, and the same goes
        // for Remove further down.
        menuAction(toolbar.worktreeMenu(), QStringLiteral("New Worktree…"))->trigger();
        QVERIFY(windowState.newWorktree());

        // Row 1 is the linked worktree, after the main one. Switching runs asynchronously, so the
        // label is read only once the selection has changed.
        toolbar.worktreeMenu()->actions().at(1)->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(testing::selectedWorktree(*model), linked.linked, 20000);
        QCOMPARE(toolbar.worktreeButton()->label(), QStringLiteral("feature · feature"));
        QAction* remove = menuAction(toolbar.worktreeMenu(), QStringLiteral("Remove feature…"));
        QVERIFY(remove);
        remove->trigger();
        // The request holds the worktree itself. Its path is checked, so a request for the wrong
        // row would be noticed.
        QVERIFY(windowState.removing());
        QCOMPARE(windowState.removing()->path, linked.linked);
        settle(*model);
    }

    void worktreeTitles() {
        QCOMPARE(
            RepositoryWindow::worktreeTitle(Worktree{QStringLiteral("/r"), {}, QStringLiteral("main"), true}),
            QStringLiteral("main (main worktree)"));
        // Without a branch the title falls back to the folder's name. The path ends in a slash on
        // purpose: the name must come out as fix-1 and not empty.
        QCOMPARE(
            RepositoryWindow::worktreeTitle(Worktree{QStringLiteral("/w/fix-1/"), {}, std::nullopt, false}),
            QStringLiteral("detached · fix-1"));
    }

    void fetchPullAndPushRunOnTheRepository() {
        TempRepo repo;
        std::shared_ptr<TempRepo> origin = arrange(repo, QStringLiteral("level"));
        // Origin moves on behind the model's back.
        repo.commitFile(QStringLiteral("b.txt"), "b\n");
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet")});
        // Pushing also moved the local origin/main, so two things are turned back: the branch by
        // this reset and the remote-tracking ref by the next command. Without the second, the
        // toolbar would show Pull 1 before any fetch.
        repo.git({QStringLiteral("reset"), QStringLiteral("--quiet"), QStringLiteral("--hard"),
                  QStringLiteral("HEAD~1")});
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/remotes/origin/main"),
                  QStringLiteral("HEAD")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        WindowState windowState;
        RepositoryToolbar toolbar(model.model(), &windowState);
        QCOMPARE(toolbar.pullButton()->label(), QStringLiteral("Pull"));

        // Fetching moves origin/main forward by one commit, and the label follows from the new
        // count without an explicit refresh.
        toolbar.fetchButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(toolbar.pullButton()->label(), QStringLiteral("Pull 1"), 20000);

        // A file of the incoming commit in the way: git refuses, and the window hears why.
        repo.write(QStringLiteral("b.txt"), "mine\n");
        // The file is untracked and the incoming commit would overwrite it, so git stops the pull
        // and names the file in its message.
        toolbar.pullButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(windowState.pullFailure(), 20000);
        QVERIFY2(windowState.pullFailure()->contains(QStringLiteral("b.txt")),
                 qPrintable(*windowState.pullFailure()));
        // The failed pull must be over before the file is removed and the button is used again.
        settle(*model);
        QFile::remove(repo.path() + QStringLiteral("/b.txt"));
        toolbar.pullButton()->click();
        // A pull that works also clears the earlier failure, so an empty optional here means more
        // than the absence of a new error.
        QTRY_COMPARE_WITH_TIMEOUT(windowState.pullFailure(), std::nullopt, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(BranchState::of(*model).tracking().behind, 0, 20000);
        settle(*model);

        repo.commitFile(QStringLiteral("c.txt"), "c\n");
        // The commit was made with git directly, so the model is refreshed to know of it before
        // the push.
        run(model.refresh());
        toolbar.pushButton()->click();
        const QString head = repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).trimmed();
        // The bare origin is asked for its own main. The local origin/main would not prove that
        // the commit arrived there.
        QTRY_COMPARE_WITH_TIMEOUT(
            origin->git({QStringLiteral("rev-parse"), QStringLiteral("main")}).trimmed(), head, 20000);
        // The commit can reach the origin before the push has been reported as done, so the end of
        // the operation is awaited before the busy indicator is checked.
        QTRY_COMPARE_WITH_TIMEOUT(OperationStatus::of(*model).operation(), std::nullopt, 20000);
        settle(*model);

        // The busy indicator shows while an operation runs.
        QVERIFY(!toolbar.shows(toolbar.busyIndicator()));
        // The status is set by hand, since a real fetch could end before the indicator is looked
        // at.
        OperationStatusWriter::setOperation(OperationStatus::of(*model), QStringLiteral("Fetching…"));
        QVERIFY(toolbar.shows(toolbar.busyIndicator()));
        OperationStatusWriter::setOperation(OperationStatus::of(*model), std::nullopt);
        settle(*model);
    }

    void grabsInLightAndDark() {
        TempRepo repo;
        // Two commits ahead give the push button a count in the images, and the round added below
        // gives the review button its badge.
        std::shared_ptr<TempRepo> origin = arrange(repo, QStringLiteral("ahead 2"));
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        ReviewRecord record = ReviewState::of(*model).record();
        record.addRound(Round{2, QStringLiteral("tree"), QStringLiteral("commit"),
                              QDateTime::currentDateTimeUtc(), QStringLiteral("Agent finished")},
                        testing::selectedWorktree(*model), true);
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        // The closed state comes first because opening the review clears the badge. The loops give
        // four toolbar images, and the menu is grabbed only while the review is closed, which adds
        // two.
        for (const bool reviewing : {false, true}) {
            ReviewState::of(*model).setIsReviewing(reviewing);
            OperationStatusWriter::setOperation(OperationStatus::of(*model),
                                                reviewing ? std::optional(QStringLiteral("Pushing…"))
                                                          : std::nullopt);
            for (const bool dark : {false, true}) {
                QWidget frame;
                Tokens::forceAppearance(&frame, dark);
                WindowState windowState;
                // The frame owns the toolbar and has its appearance forced beforehand, so the
                // toolbar is built with the right colors. It is destroyed with the frame at the
                // end of each pass.
                auto* toolbar = new RepositoryToolbar(model.model(), &windowState, &frame);
                frame.resize(900, toolbar->sizeHint().height());
                toolbar->resize(frame.size());
                frame.show();
                QVERIFY(QTest::qWaitForWindowExposed(&frame));
                const QString name = QStringLiteral("/toolbar-%1-%2.png")
                                         .arg(reviewing ? QStringLiteral("review") : QStringLiteral("closed"),
                                              dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(frame.grab().save(folder + name));
                if (reviewing) continue;
                // The menu is a window of its own, so the application's palette is switched while
                // it is grabbed. It is set back to light below, so the dark colors do not reach
                // later widgets.
                QApplication::setPalette(Tokens::palette(dark));
                QMenu* worktrees = toolbar->worktreeMenu();
                worktrees->popup(QPoint(0, 0));
                QVERIFY(QTest::qWaitForWindowExposed(worktrees));
                QVERIFY(worktrees->grab().save(
                    folder + QStringLiteral("/worktree-menu-%1.png")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
                worktrees->close();
                QApplication::setPalette(Tokens::palette(false));
            }
        }
        // The operation set by hand has no work behind it that would end it, so it is cleared
        // before the model is settled.
        OperationStatusWriter::setOperation(OperationStatus::of(*model), std::nullopt);
        settle(*model);
    }
};

CORVASK_WIDGETS_TEST_MAIN(RepositoryToolbarTest)
#include "test_repository_toolbar.moc"
