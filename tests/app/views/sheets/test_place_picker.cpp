/*
 * Checks that the place picker and the switch sheet keep their texts in step with the model while
 * they are open. Widgets are built once and read again after the model changes, so a pass shows
 * that they update themselves. Agent states are driven by appending words to a session's status
 * and waiting for it to be read, which avoids depending on timing.
 */
#include "app/model/repository_fixture.h"
#include "app/model/worktree_operations.h"
#include "app/sessions/session_store.h"
#include "app/views/sheets/fact.h"
#include "app/views/sheets/place_picker.h"
#include "app/views/sheets/switch_branch_sheet.h"
#include "support/model_reads.h"
#include "support/session_helpers.h"

#include <QRadioButton>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;
using Place = PlacePicker::Place;

namespace {

// The folder in which the agent outside the selected worktree is opened.
QString workDir;

// Uses isVisibleTo because the sheet itself is never shown: isVisible would be false for its
// children whatever their own state.
bool showsFact(const QWidget& sheet, const QString& start) {
    for (const Fact* fact : sheet.findChildren<Fact*>())
        if (fact->isVisibleTo(&sheet) && fact->text().startsWith(start)) return true;
    return false;
}

} // namespace

class PlacePickerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void namesTheWorktreeByItsFolderOnceListed() {
        Linked linked;
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(linked.repo.path(), watchers);
        // Built before the model has started, so no worktree is known yet and a general wording is
        // used. The last argument, false, leaves out the third choice, hence two radio buttons.
        PlacePicker early(*model, Place::here, false);
        QCOMPARE(early.button(Place::here)->text(), QStringLiteral("Switch this worktree to it"));
        QVERIFY(!early.button(Place::nowhere));
        QCOMPARE(early.findChildren<QRadioButton*>().size(), 2);

        run(model.start());
        run(WorktreeOperations::of(*model).selectWorktree(linked.linked));
        settle(*model);
        // The same picker as before, now with the name of the selected worktree's folder. The
        // choice that was checked stays checked.
        QCOMPARE(early.button(Place::here)->text(), QStringLiteral("Switch feature to it"));
        QVERIFY(early.button(Place::here)->isChecked());

        PlacePicker all(*model, Place::nowhere, true);
        QCOMPARE(all.button(Place::worktree)->text(), QStringLiteral("Open it in a new worktree"));
        QCOMPARE(all.button(Place::nowhere)->text(), QStringLiteral("Only create it"));
        QCOMPARE(all.caption()->text(), QStringLiteral("Nothing is checked out."));
        // The spy is attached after construction, so it counts only the signal from the click.
        QSignalSpy chosen(&all, &PlacePicker::placeChanged);
        all.button(Place::worktree)->click();
        QCOMPARE(all.place(), Place::worktree);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(all.caption()->text(), QStringLiteral("Where an agent can work on it beside this one."));
    }

    void theCaptionAndTheSwitchSheetFollowTheWorktreesAgent() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        PlacePicker picker(*model, Place::here, true);
        // Neither widget is shown or dismissed here, so an empty callback is enough.
        SwitchBranchSheet sheet(*model, QStringLiteral("other"), {});
        const QString calm = QStringLiteral("Uncommitted changes come along.");
        const QString busy = QStringLiteral("An agent is working in this worktree.");
        QCOMPARE(picker.caption()->text(), calm);
        QVERIFY(!showsFact(sheet, busy));

        // An agent of another worktree is nobody's business here.
        SessionStore& store = SessionStore::of(*model);
        const SessionStore::SessionPointer elsewhere = store.open(SessionKind::claude, workDir, true);
        const SessionStore::SessionPointer agent =
            store.open(SessionKind::claude, testing::selectedWorktree(*model), true);
        // The hooks' word rules over output activity, which a starting agent has plenty of.
        QVERIFY(appendStatus(*agent, "idle\n"));
        // Waiting for the read makes sure that the appended word has been taken in before a
        // caption is compared.
        QCoro::waitFor(agent->readStatus());
        QVERIFY(appendStatus(*elsewhere, "busy\n"));
        QCoro::waitFor(elsewhere->readStatus());
        // The other agent is busy by now, so an unchanged caption shows that only the selected
        // worktree's agent counts.
        QCOMPARE(picker.caption()->text(), calm);

        QVERIFY(appendStatus(*agent, "busy\n"));
        QCoro::waitFor(agent->readStatus());
        QCOMPARE(picker.caption()->text(), busy);
        // The sheet's fact begins with the same sentence as the caption and ends with the name of
        // the target branch, "other".
        QVERIFY(showsFact(sheet, busy + " Its files change under it, and it carries on from other."));
        // Going idle must take the warning back in both widgets, not just raise it once.
        QVERIFY(appendStatus(*agent, "idle\n"));
        QCoro::waitFor(agent->readStatus());
        QCOMPARE(picker.caption()->text(), calm);
        QVERIFY(!showsFact(sheet, busy));
        for (const auto& session : {elsewhere, agent})
            session->stop();
        // Background git work finishes first, then the events it has queued are delivered, and
        // only then does the model settle. In another order, late results could still arrive
        // during teardown.
        gitPool().waitForDone();
        QCoreApplication::processEvents();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(PlacePickerTest)
#include "test_place_picker.moc"
