/*
 * Opens the Review menu of a freshly built menu bar and compares its rows, with their enabled and
 * checked states, to lists written out in the test. One test moves a single menu through a growing
 * set of states: no front model, a fresh model, a busy review, hidden whitespace, staged-only
 * lines and a closed review. Between these steps it triggers items and reads their effect back
 * from the model's state objects. The order matters, since each step builds on what the one before
 * left selected, folded or recorded. The other test compares shortcuts with the chord table.
 */
#include "app/model/branch_state.h"
#include "app/model/front_repository.h"
#include "app/model/hunk_stop.h"
#include "app/model/part_key.h"
#include "app/model/preferences.h"
#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/shell/application_menus.h"
#include "app/ui/key_chords.h"
#include "kit/review/review_record.h"
#include "support/branch_state_writer.h"
#include "support/preference_waits.h"
#include "support/review_state_writer.h"
#include "support/widgets_test_main.h"

#include <QMenu>
#include <QMenuBar>
#include <QSettings>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Each item as "title", with " (x)" when disabled and " [v]" when checked; "---" for a separator.
QStringList items(QMenu& menu) {
    // Emitted by hand because the menu is never popped up here; it gives the menu its usual moment
    // to bring titles and states up to date before they are read.
    Q_EMIT menu.aboutToShow();
    QStringList out;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out.append(QStringLiteral("---"));
            continue;
        }
        // Both suffixes can appear on one row, disabled first, so a checked item that is also
        // disabled would read "Title (x) [v]".
        out.append(action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (x)")) +
                   (action->isChecked() ? QStringLiteral(" [v]") : QString()));
    }
    return out;
}

// Matches the bare action text, so titles are passed without the " (x)" and " [v]" that items()
// adds. It sends no aboutToShow either: the action is found as the menu last left it.
QAction* item(QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    // Ends the whole test program, so callers can use the returned pointer without a null check.
    qFatal("no item %s", qPrintable(title));
}

// The text of a menu bar action keeps its mnemonic ampersand, so the comparison must include it.
QMenu* reviewMenu(QMenuBar& bar) {
    for (QAction* action : bar.actions())
        if (action->text() == QStringLiteral("&Review")) return action->menu();
    return nullptr;
}

// An absent setting counts as on: only a stored value that converts to false turns wrapping off.
bool wrapDefault() {
    const QVariant stored = testing::storedSetting(QStringLiteral("wrapLines"));
    return !stored.isValid() || stored.toBool();
}

} // namespace

class ReviewMenuTest : public QObject {
    Q_OBJECT

  private:
    // A member of the fixture, so it outlives the model that a test builds on its own stack.
    RecordingWatchers watchers;

  private Q_SLOTS:
    // Qt Test calls this after each test, also when a failed check returned early. The front
    // repository is shared by the whole process, so without this reset a model from one test would
    // stay in front for the next.
    void cleanup() { FrontRepository::shared().setModel(nullptr); }

    void titlesAndEnablingFollowTheFrontModel() {
        QMenuBar bar;
        ApplicationMenus::build(&bar, nullptr);
        QMenu& menu = *reviewMenu(bar);
        // The complete menu without a model, in order. Later steps address rows by position with
        // separators counted, so a row added here shifts the indexes used for the fresh list
        // below.
        const QStringList bare{"Open Review (x)",
                               "Hide Terminal (x)",
                               "Show History (x)",
                               "Refresh",
                               "---",
                               "Compare Uncommitted Changes",
                               "Compare Staged Changes",
                               "Compare Whole Branch",
                               "---",
                               "Next File (x)",
                               "Previous File (x)",
                               "Mark as Viewed and Go to Next (x)",
                               "Next Hunk (x)",
                               "Previous Hunk (x)",
                               "Add Note on Hunk (x)",
                               "Find in Diff",
                               "Open File in Editor (x)",
                               "Next Open Note (x)",
                               "Previous Open Note (x)",
                               "---",
                               "Stage or Unstage Selected Lines (x)",
                               "Discard Selected Lines (x)",
                               "Clear Selection (x)",
                               "---",
                               "Fold All Files (x)",
                               "Unfold All Files (x)",
                               "Wrap Long Lines [v]",
                               "Hide Whitespace Changes (x)",
                               "---",
                               "Record Round",
                               "Clear Rounds… (x)",
                               "Open Pull Request on GitHub (x)",
                               "Send Open Notes to Agent (x)"};
        QCOMPARE(items(menu), bare);
        // Items without a model do nothing; the wrap toggle still flips the default.
        item(menu, QStringLiteral("Refresh"))->trigger();
        item(menu, QStringLiteral("Find in Diff"))->trigger();
        item(menu, QStringLiteral("Wrap Long Lines"))->trigger();
        QVERIFY(!wrapDefault());
        QVERIFY(!item(menu, QStringLiteral("Wrap Long Lines"))->isChecked());
        // The second trigger puts the default back on. The lists compared below expect "Wrap Long
        // Lines [v]", so leaving it off would fail them.
        item(menu, QStringLiteral("Wrap Long Lines"))->trigger();
        QVERIFY(wrapDefault());

        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n2\n");
        // Rewriting the second line without staging it leaves one unstaged change, which gives the
        // file and hunk items something to act on.
        repo.write(QStringLiteral("a.txt"), "1\nTWO\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        FrontRepository::shared().setModel(model.model());
        // Starts from the list without a model and strips the suffix from the rows a model
        // enables. Rows count from 0 with separators included: 9 is "Next File", 13 is "Previous
        // Hunk" and 24 is "Fold All Files". Eleven rows stay disabled, such as 14, "Add Note on
        // Hunk".
        QStringList fresh = bare;
        // Nothing folded, no hunk moved to and no upstream: Unfold, Add Note and the pull request wait.
        for (const int row : {0, 1, 2, 9, 10, 11, 12, 13, 24, 27})
            fresh[row].remove(QStringLiteral(" (x)"));
        QCOMPARE(items(menu), fresh);

        // A reviewing model with everything to act on: the titles turn and every item is enabled.
        ReviewState::of(*model).setIsReviewing(true);
        WindowPresentation::of(*model)->setHidesTerminal(true);
        WindowPresentation::of(*model)->setShowsHistory(true);
        ReviewState::of(*model).setFocusedFile(QStringLiteral("a.txt"));
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::unstaged}, {LineRef{0, 1}}}});
        // This is a copy, so the added note counts only once the record is written back. The note
        // is what the open note items need.
        ReviewRecord record = ReviewState::of(*model).record();
        record.notes.append(testNote(repo.path(), QStringLiteral("a.txt"), QStringLiteral("why?")));
        ReviewStateWriter::setRecord(ReviewState::of(*model), record);
        run(ReviewOperations::of(*model).recordRound());
        ReviewState::of(*model).setFocusedHunk(HunkStop{QStringLiteral("a.txt"), DiffPart::unstaged, 0});
        // The unfold item needs a folded path; b.txt was never written to this repository, which
        // shows that the path need not be in the diff.
        WindowPresentation::of(*model)->setCollapsedFiles({QStringLiteral("b.txt")});
        // The upstream is written straight into the branch state, as the pull request item needs
        // one and this test sets up no remote.
        BranchStateWriter::setTracking(BranchState::of(*model), {QStringLiteral("origin/main"), 0, 0});
        QStringList busy = items(menu);
        QCOMPARE(busy.mid(0, 3), (QStringList{"Close Review", "Show Terminal", "Hide History"}));
        // The joined list is the failure message, so a failure shows every row and not just that
        // some row was disabled.
        QVERIFY2(busy.filter(QStringLiteral(" (x)")).isEmpty(), qPrintable(busy.join(QLatin1Char('\n'))));

        // Lines selected while whitespace is hidden can be neither staged nor discarded.
        ReviewOperations::of(*model).setIgnoresWhitespace(true);
        // The unstaged selection from above is still in place, so the two newly disabled rows come
        // from the whitespace setting alone.
        QStringList hidden = items(menu);
        QCOMPARE(hidden.filter(QStringLiteral(" (x)")),
                 (QStringList{"Stage or Unstage Selected Lines (x)", "Discard Selected Lines (x)"}));
        QVERIFY(hidden.contains(QStringLiteral("Hide Whitespace Changes [v]")));
        item(menu, QStringLiteral("Hide Whitespace Changes"))->trigger();
        QVERIFY(!ReviewState::of(*model).ignoresWhitespace());

        // Only staged lines selected: discarding needs unstaged ones.
        ReviewState::of(*model).setSelection(
            {{PartKey{QStringLiteral("a.txt"), DiffPart::staged}, {LineRef{0, 1}}}});
        QCOMPARE(items(menu).filter(QStringLiteral(" (x)")), QStringList{"Discard Selected Lines (x)"});

        // Review closed while the history is still shown reads "Show History".
        ReviewState::of(*model).setIsReviewing(false);
        WindowPresentation::of(*model)->setShowsHistory(true);
        QCOMPARE(items(menu).at(2), QStringLiteral("Show History"));

        item(menu, QStringLiteral("Fold All Files"))->trigger();
        // Folding replaces the set with the files of the diff: b.txt, folded earlier, is gone and
        // only a.txt remains.
        QCOMPARE(WindowPresentation::of(*model)->collapsedFiles(), QSet<QString>{QStringLiteral("a.txt")});
        item(menu, QStringLiteral("Unfold All Files"))->trigger();
        QVERIFY(WindowPresentation::of(*model)->collapsedFiles().isEmpty());
        item(menu, QStringLiteral("Clear Selection"))->trigger();
        QVERIFY(ReviewState::of(*model).selection().isEmpty());
        // The trigger only raises the confirmation. The review was closed a few steps above, yet
        // it must be open again by the end of this one.
        item(menu, QStringLiteral("Clear Rounds…"))->trigger();
        QVERIFY(WindowPresentation::of(*model)->confirmsClearRounds());
        QVERIFY(ReviewState::of(*model).isReviewing());

        FrontRepository::shared().setModel(nullptr);
        // Taking the model away must bring back every title and state, with nothing of the busy
        // review left in the menu.
        QCOMPARE(items(menu), bare);
        settle(*model);
    }

    void chordsComeFromTheTable() {
        QMenuBar bar;
        ApplicationMenus::build(&bar, nullptr);
        QMenu& menu = *reviewMenu(bar);
        // Titles are those of a menu without a model, hence "Open Review" and not "Close Review".
        const std::pair<const char*, ActionId> chords[] = {
            {"Open Review", ActionId::toggleReview},
            {"Refresh", ActionId::refresh},
            {"Compare Whole Branch", ActionId::compareBranch},
            {"Next File", ActionId::nextFile},
            {"Record Round", ActionId::recordRound},
            {"Send Open Notes to Agent", ActionId::sendOpenNotes},
        };
        // The menu is not opened first, so building it must already have set these shortcuts.
        for (const auto& [title, id] : chords)
            QCOMPARE(item(menu, QString::fromUtf8(title))->shortcut(), KeyChords::keys(id));
        // An item without a chord must stay without one.
        QVERIFY(item(menu, QStringLiteral("Clear Selection"))->shortcut().isEmpty());
    }
};

CORVASK_WIDGETS_TEST_MAIN(ReviewMenuTest)
#include "test_review_menu.moc"
