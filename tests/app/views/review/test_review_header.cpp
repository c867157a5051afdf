/*
 * Drives a ReviewHeader over the model of a temporary git repository and checks what its banner,
 * menus, progress text and pills show and do. A case brings a TempRepo to the wanted state, builds
 * a model on it, runs the model's start and shows a header through headerOver; from then on it
 * acts on a widget, an operation or the files and compares what model and header report. Changes
 * that go through git or the event loop are awaited with the QTRY macros, while plain compares
 * demand that the header has already followed. File edits made behind the model's back need a
 * refresh before the header is read. Each model is passed to settle before it goes out of scope.
 */
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/history_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/round_view.h"
#include "app/model/window_presentation.h"
#include "app/ui/spinner.h"
#include "app/ui/tokens.h"
#include "app/views/review/operation_banner.h"
#include "app/views/review/reading_progress.h"
#include "app/views/review/review_header.h"
#include "app/views/review/text_button.h"
#include "kit/git/diff_scope.h"
#include "kit/history/pending_operation.h"
#include "kit/history/rebase_progress.h"
#include "support/artefacts.h"
#include "support/changes_state_writer.h"
#include "support/history_state_writer.h"
#include "support/warning_symbol.h"
#include "support/whole_text.h"
#include "support/widgets_test_main.h"
#include "support/worktree_state_writer.h"

#include "app/model/repository_fixture.h"
#include "conflict_fixture.h"

#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The menu's item titles, "---" for a separator, "(x)" after a disabled item, "[>]" after a submenu.
QStringList items(const QMenu& menu) {
    QStringList titles;
    for (QAction* action : menu.actions()) {
        // An action made by QMenu::addSection is a separator that carries a text. Such a heading
        // falls through and is listed by its title, and just a separator without text becomes
        // "---".
        if (action->isSeparator() && action->text().isEmpty()) {
            titles.append(QStringLiteral("---"));
            continue;
        }
        QString title = action->text();
        // The marks are added in this order, so a disabled submenu would read "Title [>] (x)".
        if (action->menu()) title += QStringLiteral(" [>]");
        if (!action->isEnabled()) title += QStringLiteral(" (x)");
        titles.append(title);
    }
    return titles;
}

// Matches the bare action text, without the marks that items() adds: an entry listed there as
// "Clear Rounds… (x)" is found here as "Clear Rounds…". A missing title ends the whole test
// program through qFatal, so callers use the result without a null check.
QAction* item(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions())
        if (action->text() == title) return action;
    qFatal("no item %s", qPrintable(title));
}

// Asks git itself for the refs under the rounds prefix of this repository, so a case can compare
// what is stored with what the model lists. The output ends in a newline, and empty parts are
// skipped so that five refs give five entries and no refs give an empty list.
QStringList roundRefs(const TempRepo& repo) {
    return repo
        .git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
              Repository::roundsRefPrefix(repo.path())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Looks the button up by its role because its text changes with the number of rounds, as in "Clear
// 5 Rounds". Like item(), it ends the program when there is no match.
QAbstractButton* clearButton(QMessageBox& box) {
    for (QAbstractButton* button : box.buttons())
        if (box.buttonRole(button) == QMessageBox::DestructiveRole) return button;
    qFatal("no destructive button");
}

// The menus and every piece of the banner that shows.
QList<const QWidget*> headerPieces(const ReviewHeader& header) {
    // The two menu buttons go first, so index 2 of the result is the first banner piece that
    // shows. The width test relies on that position.
    QList<const QWidget*> pieces{header.compareButton(), header.roundsButton()};
    // Direct children alone are taken, so a widget nested inside a piece is not counted as a piece
    // of its own. isHidden() asks about the piece's own state and does not depend on whether the
    // window is on screen.
    for (const QWidget* piece : header.banner()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!piece->isHidden()) pieces.append(piece);
    return pieces;
}

} // namespace

// Qt Test runs the private slots as cases. A slot whose name ends in _data fills the rows for the
// slot with the same name before it, and that slot then runs once for each row.
class ReviewHeaderTest : public QObject {
    Q_OBJECT

  private:
    // Passed to makeViewModel for each model built here. As a member it outlives the models, which
    // are locals of the cases.
    RecordingWatchers watchers;

    // Builds and shows a header at its one-line height. The header works on a pointer to the
    // model, so callers declare the model first and the header is destroyed before it. Events are
    // processed once before returning, so that the show and layout events already queued have been
    // handled when a caller reads geometry.
    std::unique_ptr<ReviewHeader> headerOver(RepositoryState& model, int width = 900) {
        auto header = std::make_unique<ReviewHeader>(&model);
        header->resize(width, ReviewHeader::barHeight);
        header->show();
        QCoreApplication::processEvents();
        return header;
    }

  private Q_SLOTS:
    // The last entry of "shown" has to be the title of the abort button, because the test reads it
    // back with shown.last() to check the button it is about to press.
    void bannerNamesTheOperationAndItsWayOut_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("shown"); // "<hash>" stands for the stopped-at commit
        QTest::addColumn<QString>("abortHelp");
        QTest::newRow("merge") << QStringLiteral("merge")
                               << QStringList{"Merging", "2 conflicts left", "Abort Merge"}
                               << QStringLiteral("Abandon the merge and put the branch back as it was");
        // Of the four rows this is the one with a step count, a commit hash, Continue and Skip
        // Commit. The other operations show their label, the conflicts left and the way to abort.
        QTest::newRow("rebase") << QStringLiteral("rebase")
                                << QStringList{"Rebasing 1 of 2", "<hash>",          "Continue",
                                               "Skip Commit",     "1 conflict left", "Abort Rebase"}
                                << QStringLiteral("Abandon the rebase and put the branch back as it was");
        QTest::newRow("cherry-pick") << QStringLiteral("cherry-pick")
                                     << QStringList{"Cherry-picking", "1 conflict left", "Abort Cherry-pick"}
                                     << QStringLiteral(
                                            "Abandon the cherry-pick and put the branch back as it was");
        QTest::newRow("revert") << QStringLiteral("revert")
                                << QStringList{"Reverting", "1 conflict left", "Abort Revert"}
                                << QStringLiteral("Abandon the revert and put the branch back as it was");
    }
    void bannerNamesTheOperationAndItsWayOut() {
        QFETCH(QString, operation);
        QFETCH(QStringList, shown);
        QFETCH(QString, abortHelp);
        TempRepo repo;
        // Stays empty except for the rebase, the one operation here whose banner names a commit.
        QString stopped;
        if (operation == QStringLiteral("merge"))
            stopMerge(repo, {QStringLiteral("a.txt"), QStringLiteral("b.txt")});
        else if (operation == QStringLiteral("rebase"))
            stopped = stopRebase(repo);
        else if (operation == QStringLiteral("cherry-pick"))
            stopCherryPick(repo);
        else
            stopRevert(repo);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        OperationBanner* banner = header->banner();
        QVERIFY(!banner->isHidden());
        // The hash is known only once the rebase has stopped, so the row holds a placeholder that
        // is filled in here with the first seven characters. For the other rows "stopped" is
        // empty, but they hold no placeholder, so nothing is replaced.
        shown.replaceInStrings(QStringLiteral("<hash>"), stopped.left(7));
        QCOMPARE(banner->shownTexts(), shown);
        // findChildren lists the direct children in their order within the banner, so the last
        // TextButton is expected to be the abort button. The next line makes sure of it before it
        // is clicked.
        auto* abort = banner->findChildren<TextButton*>().last();
        QCOMPARE(abort->text(), shown.last());
        QVERIFY(abort->toolTip().contains(abortHelp));

        // Abort puts the branch back, and the banner goes with the operation.
        abort->click();
        // While it runs the banner's buttons are off, so a second press does nothing.
        QVERIFY(!abort->isEnabled());
        // The abort runs while the event loop turns, and the macro keeps the loop turning until
        // the model has no pending operation. The limit of 60 seconds leaves room for slow git
        // processes, since the default of five could be too short on a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(!HistoryState::of(*model).pendingOperation(), 60000);
        QVERIFY(banner->isHidden());
        // "ls-files -u" prints the unmerged entries of the index, so empty output means that no
        // conflict is left in git either, and not just in the model.
        QCOMPARE(repo.git({QStringLiteral("ls-files"), QStringLiteral("-u")}), QString());
        settle(*model);
    }

    // However narrow the review column, the banner never cuts a piece: it sits beside the menus while
    // they leave it room, takes a line of its own below them when not, and wraps between its pieces
    // when even that line is too short. Widths are counted in the banner's own font.
    void bannerReadsWholeAtAnyWidth() {
        TempRepo repo;
        stopRebase(repo);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        // The least width at which menus and banner share a line, taken from the widgets' own size
        // hints so that it holds for whatever font is in use. If the buttons wanted 150 and 120
        // and the banner 500, this would be 24 + 150 + 120 + 500 = 794, and the cases below would
        // be 894, 774 and 420 wide.
        const int oneLine = 2 * 12 + header->compareButton()->sizeHint().width() +
                            header->roundsButton()->sizeHint().width() + header->banner()->idealWidth(true);
        // "narrow" is the review column at its least width, where the menus keep their ideal sizes.
        const struct {
            const char* name;
            int width;
        } widths[] = {{"wide", oneLine + 100}, {"a little short", oneLine - 20}, {"narrow", 420}};
        // The order matters: the loop ends on "narrow", and the check for several lines after it
        // reads the geometry left by that last pass.
        for (const auto& [name, width] : widths) {
            // Only the width is given anew. The height is passed as it stands, since the header is
            // expected to adjust it by itself when the banner moves to a line of its own or back.
            header->resize(width, header->height());
            QCoreApplication::processEvents();
            QTRY_COMPARE(header->width(), width);
            // An empty list means that no piece is cut. On a failure the reasons are printed
            // behind the name of the width, as the three widths share one test case.
            const QStringList cut = cutReasons(headerPieces(*header), *header);
            QVERIFY2(cut.isEmpty(),
                     qPrintable(QLatin1String(name) + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
            // The header's own answer and its height must both agree with this: on one line it
            // keeps barHeight, and with a line for the banner it is taller.
            const bool ownLine = width < oneLine;
            QCOMPARE(header->bannerHasOwnLine(), ownLine);
            QCOMPARE(header->height() > ReviewHeader::barHeight, ownLine);
            // Below the menus' line, never over it.
            if (ownLine)
                QVERIFY(header->banner()->geometry().top() >= header->compareButton()->geometry().bottom());
        }
        // In the narrow one the pieces take several lines.
        const QWidget* first = headerPieces(*header).at(2);
        // The last piece has to start below the bottom of the first, so the banner fills at least
        // two lines of its own.
        const QWidget* last = headerPieces(*header).last();
        QVERIFY(last->geometry().top() > first->geometry().bottom());
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(header.get(), dark);
            // Narrower than the widths checked above and used for the pictures alone; whether
            // pieces are cut is not tested at 260.
            header->resize(260, header->height());
            QCoreApplication::processEvents();
            QVERIFY(saveGrab(*header, dark ? QStringLiteral("review-header-narrow-dark.png")
                                           : QStringLiteral("review-header-narrow-light.png")));
        }
        settle(*model);
    }

    // Checks the text functions on values made by hand, then the same gaps in a live banner, where
    // the rebase progress is set and removed through the state writer without touching the
    // repository.
    void bannerTextsWithoutProgressOrConflicts() {
        QCOMPARE(OperationBanner::texts(PendingOperation::rebase()).label, QStringLiteral("Rebasing"));
        QCOMPARE(OperationBanner::texts(PendingOperation::commit(CommitOperation::cherryPick)).abortTitle,
                 QStringLiteral("Abort Cherry-pick"));
        // No conflicts gives an empty text rather than "0 conflicts left", and the banner then has
        // no such piece, as the resolved rebase in rebaseContinuesAndSkips shows.
        QCOMPARE(OperationBanner::conflictsText(0), QString());
        QCOMPARE(OperationBanner::stepText(RebaseProgress{3, 7, std::nullopt}),
                 QStringLiteral("Rebasing 3 of 7"));

        // A rebase without known progress shows the plain label and no Continue or Skip Commit.
        TempRepo repo;
        stopRebase(repo);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        // The repository is still in its rebase, so the operation stays pending while its progress
        // becomes unknown. The banner is compared with no turn of the event loop in between, so it
        // has to follow the change at once.
        HistoryStateWriter::setRebaseProgress(HistoryState::of(*model), std::nullopt);
        QCOMPARE(header->banner()->shownTexts(),
                 (QStringList{"Rebasing", "1 conflict left", "Abort Rebase"}));
        // The third value is the stopped-at commit. Without it the hash is missing from the
        // banner, yet Continue and Skip Commit come back, because they depend on the progress
        // being known and not on the commit.
        HistoryStateWriter::setRebaseProgress(HistoryState::of(*model), RebaseProgress{3, 7, std::nullopt});
        QCOMPARE(header->banner()->shownTexts(), (QStringList{"Rebasing 3 of 7", "Continue", "Skip Commit",
                                                              "1 conflict left", "Abort Rebase"}));
        settle(*model);
    }

    // Uses two repositories because either way out ends the rebase: the first one skips the
    // stopped commit, the second one resolves it and continues.
    void rebaseContinuesAndSkips() {
        TempRepo repo;
        stopRebase(repo);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        // findChild returns the first match it meets, so the text is compared to make sure that
        // this is Continue.
        QPushButton* next = header->banner()->findChild<QPushButton*>();
        QCOMPARE(next->text(), QStringLiteral("Continue"));

        // Skipping drops the stopped commit; the second one applies and the rebase ends.
        TextButton* skip = header->banner()->findChildren<TextButton*>().first();
        QCOMPARE(skip->text(), QStringLiteral("Skip Commit"));
        skip->click();
        // The notice is what the test waits for. By the time it appears the pending operation must
        // be gone and the banner hidden, since both are checked right after without waiting.
        QTRY_COMPARE_WITH_TIMEOUT(OperationStatus::of(*model).notice(),
                                  QStringLiteral("The rebase finished without the skipped commit."), 60000);
        QVERIFY(!HistoryState::of(*model).pendingOperation());
        QVERIFY(header->banner()->isHidden());
        settle(*model);

        TempRepo again;
        stopRebase(again);
        auto resumed = makeViewModel(again.path(), watchers);
        run(resumed.start());
        auto second = headerOver(*resumed);
        // Resolves the conflict as a user would outside the program: new content in the file, then
        // "git add" to mark it as resolved.
        again.write(QStringLiteral("a.txt"), "both\n");
        again.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        // Lets the model read the index again. The text with the conflicts left then drops out of
        // the banner, and the other five pieces stay.
        run(resumed.refresh());
        QCOMPARE(
            second->banner()->shownTexts(),
            (QStringList{"Rebasing 1 of 2", HistoryState::of(*resumed).rebaseProgress()->stoppedAt->left(7),
                         "Continue", "Skip Commit", "Abort Rebase"}));
        second->banner()->findChild<QPushButton*>()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!HistoryState::of(*resumed).pendingOperation(), 60000);
        // The rebase stopped at commit 1 of 2, and the second one was applied on top after
        // Continue. The resolved commit is therefore the parent of HEAD, and its a.txt must hold
        // the content written above.
        QCOMPARE(again.git({QStringLiteral("show"), QStringLiteral("HEAD~1:a.txt")}),
                 QStringLiteral("both\n"));
        settle(*resumed);
    }

    void progressTextAndFill_data() {
        QTest::addColumn<int>("viewed");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("fill");
        QTest::newRow("none") << 0 << 4 << QStringLiteral("0 of 4 viewed") << 0.0;
        // The fill is the viewed share of a full width of 64, so 1 of 3 gives 64 / 3, about 21.33.
        QTest::newRow("a third") << 1 << 3 << QStringLiteral("1 of 3 viewed") << 64.0 / 3;
        QTest::newRow("all") << 4 << 4 << QStringLiteral("All 4 viewed") << 64.0;
        // With no files the text takes the "All" form, since viewed equals total, but the fill is
        // 0 and not the full 64. The row also guards against dividing by a total of zero.
        QTest::newRow("nothing") << 0 << 0 << QStringLiteral("All 0 viewed") << 0.0;
    }
    void progressTextAndFill() {
        QFETCH(int, viewed);
        QFETCH(int, total);
        QFETCH(QString, text);
        QFETCH(qreal, fill);
        QCOMPARE(ReadingProgress::text(viewed, total), text);
        // QCOMPARE allows for rounding between two qreal values, which the third needs. Where 0.0
        // is expected the result must be exactly zero.
        QCOMPARE(ReadingProgress::fillWidth(viewed, total), fill);
    }

    // Follows the count through marking, editing and marking again, and reads it from the
    // accessible name, which carries the same text that progressTextAndFill checks.
    void progressCountsViewedFilesAndShowsOnlyWhenItFits() {
        TempRepo repo;
        for (const char* name : {"a", "b", "c", "d"})
            repo.commitFile(QString::fromLatin1(name), "1\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        QVERIFY(header->progress()->isHidden()); // nothing changed

        // Each file was committed with "1", so the new content makes four changed files, none of
        // them viewed yet.
        for (const char* name : {"a", "b", "c", "d"})
            repo.write(QString::fromLatin1(name), "2\n");
        run(model.refresh());
        QVERIFY(!header->progress()->isHidden());
        QCOMPARE(header->progress()->accessibleName(), QStringLiteral("0 of 4 viewed"));
        ReviewOperations::of(*model).setViewed({changedFile(*model, QStringLiteral("a"))}, true);
        run(model.refresh());
        QCOMPARE(header->progress()->accessibleName(), QStringLiteral("1 of 4 viewed"));

        // A viewed file that changes again counts no more.
        repo.write(QStringLiteral("a"), "3\n");
        run(model.refresh());
        QCOMPARE(header->progress()->accessibleName(), QStringLiteral("0 of 4 viewed"));
        // Marks the whole list of changes, including "a" with its newest content, so the count
        // goes from 0 to 4 in one step.
        ReviewOperations::of(*model).setViewed(ChangesState::of(*model).changes(), true);
        run(model.refresh());
        QCOMPARE(header->progress()->accessibleName(), QStringLiteral("All 4 viewed"));

        // Too narrow for the progress next to the menus, so it hides although there are still
        // files to count. Widening the header to 700 has to bring it back without a refresh.
        header->resize(260, ReviewHeader::barHeight);
        QCoreApplication::processEvents();
        QVERIFY(header->progress()->isHidden());
        header->resize(700, ReviewHeader::barHeight);
        QCoreApplication::processEvents();
        QVERIFY(!header->progress()->isHidden());
        QVERIFY(header->progress()->geometry().right() <= header->width());
        settle(*model);
    }

    void compareMenuAndLabels() {
        // The base branch counts for the branch scope alone: "main" is passed here and does not
        // appear in the label. For the branch scope a missing base falls back to "its base".
        QCOMPARE(ReviewHeader::compareLabel(DiffScope::uncommitted, QStringLiteral("main")),
                 QStringLiteral("Uncommitted changes"));
        QCOMPARE(ReviewHeader::compareLabel(DiffScope::staged, std::nullopt),
                 QStringLiteral("Staged changes"));
        QCOMPARE(ReviewHeader::compareLabel(DiffScope::branch, std::nullopt),
                 QStringLiteral("Branch since its base"));
        QCOMPARE(ReviewHeader::compareLabel(DiffScope::branch, QStringLiteral("main")),
                 QStringLiteral("Branch since main"));

        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Gives the base menu a second branch to choose, so that picking it visibly changes the
        // label.
        repo.git({QStringLiteral("branch"), QStringLiteral("other")});
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        QCOMPARE(header->compareButton()->text(), QStringLiteral("Uncommitted changes"));
        // Built without a parent, so the caller owns the menu and the unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(header->compareMenu(nullptr));
        QCOMPARE(items(*menu), (QStringList{"Compare", "Uncommitted Changes", "Staged Changes",
                                            "Whole Branch", "---", "Hide Whitespace Changes"}));
        QVERIFY(item(*menu, QStringLiteral("Uncommitted Changes"))->isChecked());

        item(*menu, QStringLiteral("Whole Branch"))->trigger();
        QTRY_COMPARE(ReviewState::of(*model).scope(), DiffScope::branch);
        // Only the start of the label is checked, because the base the model picks by itself
        // depends on the branch name the repository was created with.
        QTRY_VERIFY(header->compareButton()->text().startsWith(QStringLiteral("Branch since ")));
        // A menu shows the state at the time it was built, so it is built again after the scope
        // has changed. Base Branch is offered now, while the first menu for uncommitted changes
        // did not have it.
        menu.reset(header->compareMenu(nullptr));
        QCOMPARE(items(*menu).last(), QStringLiteral("Base Branch [>]"));
        QMenu* bases = item(*menu, QStringLiteral("Base Branch"))->menu();
        QCOMPARE(items(*bases), BranchState::of(*model).branches());
        item(*bases, QStringLiteral("other"))->trigger();
        QTRY_COMPARE(header->compareButton()->text(), QStringLiteral("Branch since other"));

        // The whitespace toggle and the pill both follow the model's setting.
        item(*menu, QStringLiteral("Hide Whitespace Changes"))->trigger();
        QVERIFY(ReviewState::of(*model).ignoresWhitespace());
        QVERIFY(!header->whitespacePill()->isHidden());
        // The pill is the short way back: a click turns the setting off in the model, and the pill
        // hides along with it.
        header->whitespacePill()->click();
        QVERIFY(!ReviewState::of(*model).ignoresWhitespace());
        QVERIFY(header->whitespacePill()->isHidden());
        settle(*model);
    }

    // Walks through the life of the rounds: an empty menu, five rounds recorded by hand, looking
    // at the changes since one of them, a cancelled clearing and a confirmed one.
    void roundsMenuListsNewestFirstAndClearingAsksFirst() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        // Without rounds the menu explains in a disabled line where they come from, and Clear
        // Rounds is disabled as there is nothing to clear.
        std::unique_ptr<QMenu> menu(header->roundsMenu(nullptr));
        QCOMPARE(items(*menu),
                 (QStringList{"All Changes", "A round is recorded each time an agent finishes (x)", "---",
                              "Record Round", "Clear Rounds… (x)"}));
        QCOMPARE(header->roundsButton()->text(), QStringLiteral("All changes"));

        // Writes the contents "1" to "5", so the file differs for each round. Every recording is
        // run to its end before the next write, which keeps the rounds in order.
        for (int step = 1; step <= 5; ++step) {
            repo.write(QStringLiteral("a.txt"), QByteArray::number(step));
            run(ReviewOperations::of(*model).recordRound());
        }
        const QList<Round> rounds = ReviewState::of(*model).rounds();
        QCOMPARE(rounds.size(), 5);
        QVERIFY(header->arrivalPill()->isHidden()); // a round recorded by hand is read
        menu.reset(header->roundsMenu(nullptr));
        QStringList expected{"All Changes"};
        // The model keeps the oldest round first and the menu lists the newest first, so the loop
        // counts down: number 5 reads rounds.at(4) and number 1 reads rounds.at(0).
        for (int number = 5; number >= 1; --number)
            expected.append(ReviewHeader::roundTitle(rounds.at(number - 1)));
        expected << "---"
                 << "Record Round"
                 << "Clear Rounds…";
        QCOMPARE(items(*menu), expected);
        QVERIFY(expected.at(1).startsWith(QStringLiteral("Since R5 · Recorded by you, ")));

        // Index 0 is "All Changes", 1 is R5 and 2 is R4, so index 3 is R3.
        item(*menu, expected.at(3))->trigger();
        QTRY_COMPARE(header->roundsButton()->text(), QStringLiteral("Since R3"));

        // Clearing asks first; Cancel keeps everything.
        item(*menu, QStringLiteral("Clear Rounds…"))->trigger();
        // The model's wish to confirm is set at once, while the message box may need a turn of the
        // event loop and is waited for.
        QVERIFY(WindowPresentation::of(*model)->confirmsClearRounds());
        QTRY_VERIFY(header->confirmation());
        QMessageBox* box = header->confirmation();
        QCOMPARE(box->windowTitle(), QStringLiteral("Clear the rounds of this worktree?"));
        QCOMPARE(box->iconPixmap().toImage(), warningSymbolOf(*box));
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(clearButton(*box)->text(), QStringLiteral("Clear 5 Rounds"));
        box->button(QMessageBox::Cancel)->click();
        QTRY_VERIFY(!header->confirmation());
        QVERIFY(!WindowPresentation::of(*model)->confirmsClearRounds());
        QCOMPARE(ReviewState::of(*model).rounds().size(), 5);
        // Counted in git as well as in the model, so a cancel that dropped the refs but kept the
        // list would be noticed.
        QCOMPARE(roundRefs(repo).size(), 5);
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Tokens::palette(dark));
            Tokens::forceAppearance(header.get(), dark);
            // Asks through the operation and not the menu, which must lead to the same message
            // box. It is cancelled after each picture, so the five rounds are still there for the
            // real clearing below.
            ReviewOperations::of(*model).askToClearRounds();
            QTRY_VERIFY(header->confirmation());
            QVERIFY(saveGrab(*header->confirmation(), dark ? QStringLiteral("clear-rounds-alert-dark.png")
                                                           : QStringLiteral("clear-rounds-alert-light.png")));
            header->confirmation()->button(QMessageBox::Cancel)->click();
            QTRY_VERIFY(!header->confirmation());
        }
        // The palette belongs to the whole application and would carry over into the cases that
        // run later, so the light one is put back.
        QApplication::setPalette(Tokens::palette(false));
        Tokens::forceAppearance(header.get(), false);

        ReviewOperations::of(*model).askToClearRounds();
        QTRY_VERIFY(header->confirmation());
        clearButton(*header->confirmation())->click();
        // The list in the model and the refs in git are waited for separately, as one may be empty
        // before the other.
        QTRY_VERIFY(ReviewState::of(*model).rounds().isEmpty());
        QTRY_VERIFY(roundRefs(repo).isEmpty());
        QVERIFY(!WindowPresentation::of(*model)->confirmsClearRounds());
        QTRY_COMPARE(header->roundsButton()->text(), QStringLiteral("All changes"));
        QCOMPARE(ReviewHeader::clearTitle(1), QStringLiteral("Clear 1 Round"));
        settle(*model);
    }

    void arrivedRoundPillOpensTheReview() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        auto header = headerOver(*model);
        repo.write(QStringLiteral("a.txt"), "b\n");
        // A round reported for a finished agent raises the arrival pill, unlike the rounds
        // recorded by hand in the test above.
        run(ReviewOperations::of(*model).agentFinished(repo.path()));
        QVERIFY(!header->arrivalPill()->isHidden());
        QCOMPARE(header->arrivalPill()->text(), QStringLiteral("R1 arrived"));
        // The first round has no earlier one to compare with, so the pill offers all changes. For
        // R2 below it offers what changed since round 1.
        QVERIFY(header->arrivalPill()->toolTip().contains(QStringLiteral("Show all changes")));
        header->arrivalPill()->click();
        QTRY_VERIFY(ReviewState::of(*model).isReviewing());
        QTRY_VERIFY(header->arrivalPill()->isHidden());
        // Opening the review from the first pill must leave the view on all changes, as its
        // tooltip promised.
        QCOMPARE(ReviewState::of(*model).roundView(), RoundView::all());

        repo.write(QStringLiteral("a.txt"), "c\n");
        run(ReviewOperations::of(*model).agentFinished(repo.path()));
        QCOMPARE(header->arrivalPill()->text(), QStringLiteral("R2 arrived"));
        QVERIFY(header->arrivalPill()->toolTip().contains(QStringLiteral("Show what changed since round 1")));
        settle(*model);
    }

    void grabsTheHeaderWithBannerAndPills() {
        TempRepo repo;
        stopRebase(repo);
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        ReviewOperations::of(*model).setIgnoresWhitespace(true);
        run(model.refresh());
        repo.write(QStringLiteral("c.txt"), "c\n");
        run(ReviewOperations::of(*model).agentFinished(repo.path()));
        // The header is created after the state is set up, so it has to pick up banner and pills
        // from the model as it finds it. The width of 1300 keeps the banner beside the menus,
        // which the comparisons of left and right edges below depend on.
        auto header = headerOver(*model, 1300);
        // Sets the flag without a real load, so the spinner cannot stop before the pictures are
        // taken. It is taken back before the model settles.
        ChangesStateWriter::setIsLoading(ChangesState::of(*model), true);
        QVERIFY(!header->arrivalPill()->isHidden());
        QVERIFY(!header->whitespacePill()->isHidden());
        QVERIFY(!header->spinner()->isHidden());
        // The pill sits left of the spacer, the spinner right of it.
        QVERIFY(header->whitespacePill()->geometry().right() < header->banner()->geometry().left());
        // geometry() is relative to a widget's parent, so the spinner's origin is mapped into the
        // header before it is compared with the banner.
        QVERIFY(header->banner()->geometry().right() < header->spinner()->mapTo(header.get(), QPoint()).x());
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(header.get(), dark);
            QVERIFY(saveGrab(*header, dark ? QStringLiteral("review-header-dark.png")
                                           : QStringLiteral("review-header-light.png")));
        }
        ChangesStateWriter::setIsLoading(ChangesState::of(*model), false);
        settle(*model);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc source has to be
// included at the end, after the class.
CORVASK_WIDGETS_TEST_MAIN(ReviewHeaderTest)
#include "test_review_header.moc"
