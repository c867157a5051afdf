/*
 * Drives the sidebar's commit box over temporary git repositories and checks that its summary,
 * buttons, menu and open state follow the model. A typical test prepares the repository with git,
 * starts the model on it, acts through the box's own widgets or menu actions, and reads the
 * outcome back from the widgets, the model's state objects and git itself. Operations finish in
 * their own time, so their outcomes are polled with a limit of a minute, while what the box does
 * at once is compared directly. The message and the amend switch live in ReviewState, so setting
 * them there opens and closes the box just as its own controls do.
 */
#include "app/model/changes_state.h"
#include "app/model/operation_status.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_operations.h"
#include "sidebar_fixture.h"

#include "app/ui/prominent_button.h"
#include "app/ui/tokens.h"
#include "app/views/sidebar/commit_box.h"
#include "kit/git/diff_scope.h"
#include "support/artefacts.h"
#include "support/widgets_test_main.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Asks git and not the model, so a test sees what was really committed. The output of git ends
// with a newline, which trimmed() takes off before the comparison.
QString lastSubject(const TempRepo& repo) {
    return repo.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}).trimmed();
}

// Sends the key straight to the widget, whether or not it has the focus; a key the widget ignores
// goes on to its parents, as Qt does with key events. The event may live on the stack because
// sendEvent() delivers it before returning.
void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &event);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot it is named after, which then runs once for every row. Each run builds a fixture of its
// own, so no repository or model carries over.
class CommitBoxTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The last two rows both keep the button off but differ in their summary: the box has to tell
    // a worktree with only unstaged files from one with no changes.
    void closedBoxSummarisesWhatIsStaged_data() {
        QTest::addColumn<int>("changed");
        QTest::addColumn<int>("staged");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("canOpen");
        QTest::addColumn<QString>("help");
        const QString write = QStringLiteral("Write the message and commit what is staged");
        const QString stage = QStringLiteral("Stage files or lines to commit them");
        QTest::newRow("two of five") << 5 << 2 << QStringLiteral("2 files staged") << true << write;
        QTest::newRow("one") << 3 << 1 << QStringLiteral("1 file staged") << true << write;
        QTest::newRow("none staged") << 2 << 0 << QStringLiteral("Nothing staged") << false << stage;
        QTest::newRow("no changes") << 0 << 0 << QStringLiteral("Nothing to commit") << false << stage;
    }
    void closedBoxSummarisesWhatIsStaged() {
        QFETCH(int, changed);
        QFETCH(int, staged);
        QFETCH(QString, summary);
        QFETCH(bool, canOpen);
        QFETCH(QString, help);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("base.txt"), "base\n");
        // Writes f0.txt, f1.txt and so on and stages the first ones. For "two of five" f0 and f1
        // are staged while f2 to f4 stay untracked; for "no changes" the loop does not run at all.
        for (int i = 0; i < changed; ++i) {
            const QString name = QStringLiteral("f%1.txt").arg(i);
            f.repo.write(name, "x\n");
            if (i < staged) f.repo.git({QStringLiteral("add"), name});
        }
        // The model reads the repository here, so the files have to be written and staged before
        // it.
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        QVERIFY(!box->isExpanded());
        QVERIFY(box->summaryLabel()->isVisible());
        QVERIFY(!box->editor()->isVisible());
        QCOMPARE(box->summaryLabel()->text(), summary);
        // A count of staged files takes the secondary ink, both empty wordings the tertiary. The
        // box is passed along so that the expected colour is resolved for the widget that shows
        // it.
        QCOMPARE(box->summaryLabel()->palette().color(QPalette::WindowText),
                 Tokens::color(staged ? Color::inkSecondary : Color::inkTertiary, box));
        // The ellipsis tells that a click opens the editor first; once the box is open the same
        // button reads plain "Commit".
        QCOMPARE(box->commitButton()->text(), QStringLiteral("Commit\u2026"));
        QCOMPARE(box->commitButton()->isEnabled(), canOpen);
        QCOMPARE(box->commitButton()->toolTip(), help);
        QVERIFY(!box->commitButton()->isProminent());
    }

    // A worktree not read yet is neither empty nor without anything staged: at the launch, and after
    // a switch to a worktree whose list is still to come.
    void saysNothingOfAWorktreeNotReadYet() {
        Linked linked;
        SidebarFixture f;
        // The model is made by hand because the fixture's start() would read the repository before
        // there is a box. Here the box must exist first, while the model has nothing to tell it.
        f.model = makeViewModel(linked.repo.path(), f.watchers);
        CommitBox box(f.model.get());
        QCOMPARE(box.summaryLabel()->text(), QString());
        run(f.model.start());
        QCOMPARE(box.summaryLabel()->text(), QStringLiteral("Nothing to commit"));
        QStringList said;
        // The blank label lasts only until the new list is in, so it is sampled at each change of
        // the flag; a look after the switch would miss it. The label must be up to date before the
        // lambda runs: read too early, it would give the old "Nothing to commit" first and the
        // blank second.
        QObject::connect(&ChangesState::of(*f.model), &ChangesState::changesAreCurrentChanged, &box,
                         [&] { said.append(box.summaryLabel()->text()); });
        run(WorktreeOperations::of(*f.model).selectWorktree(linked.linked));
        QCOMPARE(said, QStringList({QString(), QStringLiteral("Nothing to commit")}));
    }

    void opensCommitsAndCloses() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        // Without something staged the button that opens the box would be disabled.
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        box->commitButton()->click();
        QVERIFY(box->opened());
        QVERIFY(box->editor()->isVisible());
        QVERIFY(box->editor()->hasFocus());
        QCOMPARE(box->placeholder()->text(), QStringLiteral("Commit message"));
        QVERIFY(box->placeholder()->isVisible());
        QCOMPARE(box->commitButton()->text(), QStringLiteral("Commit"));
        QVERIFY(box->commitButton()->isProminent());
        // A staged file alone is not enough once the box is open: the button looks prominent but
        // stays off until there is a message.
        QVERIFY(!box->commitButton()->isEnabled());

        // Blanks keep the box open, hide the placeholder and commit nothing.
        QTest::keyClicks(box->editor(), QStringLiteral("   "));
        // The model holds the text as typed, blanks included. The placeholder goes by whether
        // there is any text, canCommit() by whether there is more than blanks, so here the first
        // is hidden and the second still says no.
        QCOMPARE(ReviewState::of(*f.model).commitMessage(), QStringLiteral("   "));
        QVERIFY(!box->placeholder()->isVisible());
        QVERIFY(!box->canCommit());
        // The chord must not commit three blanks, and Escape must not close over them, since they
        // count as text to keep.
        press(box->editor(), Qt::Key_Return, Qt::ControlModifier);
        press(box->editor(), Qt::Key_Escape);
        QVERIFY(box->isExpanded());

        box->editor()->setPlainText(QStringLiteral("Subject line"));
        QVERIFY(box->commitButton()->isEnabled());
        // Shift together with Control commits too; the amend test uses Control alone.
        press(box->editor(), Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(lastSubject(f.repo), QStringLiteral("Subject line"), 60000);
        // The commit can be in git before the model is done with it, so the closing has a wait of
        // its own. The checks after it do not wait: they rely on the message being cleared and the
        // summary updated by the time the box has closed.
        QTRY_VERIFY_WITH_TIMEOUT(!box->isExpanded(), 60000);
        QCOMPARE(ReviewState::of(*f.model).commitMessage(), QString());
        QCOMPARE(box->summaryLabel()->text(), QStringLiteral("Nothing to commit"));
    }

    // The message grows with what is typed, lines and wrapped words alike, from 56 to 120 points with
    // the well's padding, and scrolls only once it is at 120.
    void theMessageGrowsToItsLimitBeforeItScrolls() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        box->commitButton()->click();
        QPlainTextEdit* editor = box->editor();
        const QWidget* well = editor->parentWidget();
        const QTextDocument* document = editor->document();
        // Waits for the first layout, as the editor has no text yet and must stand at its least
        // height.
        QTRY_COMPARE(editor->height(), 56);
        // The editor is as high as its laid-out text (whatever the font makes of it) between 56 and
        // 120; past that it stays 120 and scrolls. The well holds it with 4 points on every side.
        bool grew = false;
        // Both flags are set by check(). Without them a font so small that no step scrolls, or so
        // large that none lies between 56 and 120, would pass with half of the behaviour untried.
        bool scrolled = false;
        // Why the editor does not show the text as it should; empty when it does. `lines` is how many
        // lines the text takes, none given for words that wrap.
        const auto fault = [&](int lines) -> QString {
            // The height is added up block by block because the layout of a QPlainTextEdit gives
            // its document size in lines, not pixels. The margin counts twice, above and below the
            // text.
            qreal text = 2 * document->documentMargin();
            int laid = 0;
            // A block is one paragraph and may take several lines. The nine typed lines are nine
            // blocks, while the forty words further down are a single block that wraps.
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                text += document->documentLayout()->blockBoundingRect(block).height();
                laid += block.layout()->lineCount();
            }
            const QString state = QStringLiteral("%1 lines: %2 high (well %3) for text %4, scrolls to %5")
                                      .arg(laid)
                                      .arg(editor->height())
                                      .arg(well->height())
                                      .arg(text)
                                      .arg(editor->verticalScrollBar()->maximum());
            // An editor of 56 wants a well of 64, and one of 120 a well of 128.
            if (well->height() != editor->height() + 8)
                return QStringLiteral("the well is not the editor's: ") + state;
            // A given count must be met exactly. With 0 the font decides where words wrap, so
            // three lines or more will do.
            if (lines ? laid != lines : laid < 3) return QStringLiteral("laid out anew: ") + state;
            // Guards the measure itself: a text lower than its own lines would make the
            // comparisons below meaningless.
            if (text < laid * QFontMetricsF(editor->font()).lineSpacing())
                return QStringLiteral("lines lower than the font's: ") + state;
            // Rounds up to whole points and keeps one to spare. A text of 118.4 gives 119 + 1 =
            // 120 and fits; one of 119.2 gives 121 and has to scroll.
            const bool fits = std::ceil(text) + 1 <= 120;
            // The editor may be up to 2 points higher than the text. A text of 80.5 allows 81 or
            // 82, whereas one of 30 is below the floor on both sides and allows only 56.
            if (fits &&
                (editor->height() < std::max(56.0, text) || editor->height() > std::max(56.0, text + 2)))
                return QStringLiteral("not as high as the text: ") + state;
            if (fits && editor->verticalScrollBar()->maximum() != 0)
                return QStringLiteral("scrolls: ") + state;
            if (!fits && (editor->height() != 120 || editor->verticalScrollBar()->maximum() == 0))
                return QStringLiteral("not 120 high and scrolling: ") + state;
            return {};
        };
        // Tries again until fault() has nothing to report, since layout and height may follow the
        // typing a little later. When the time is up, fault() is asked once more so that the
        // message describes the last state.
        const auto check = [&](int lines) {
            QTRY_VERIFY2(fault(lines).isEmpty(), qPrintable(fault(lines)));
            grew = grew || (editor->height() > 56 && editor->height() < 120);
            scrolled = scrolled || editor->verticalScrollBar()->maximum() > 0;
        };
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("Subject"));
        check(1);
        for (int line = 2; line <= 9; ++line) {
            QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, QStringLiteral("line %1").arg(line));
            check(line);
        }
        QVERIFY2(grew && scrolled, "nine lines grow the editor past 56 and then scroll it");
        // Words that wrap count as the lines they take.
        editor->clear();
        // One paragraph of 199 characters without a line break, so that every further line comes
        // from wrapping.
        QTest::keyClicks(editor, QStringLiteral("word ").repeated(40).trimmed());
        check(0);
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(f.sidebar.get(), dark);
            QVERIFY(saveGrab(*box, dark ? QStringLiteral("commit-box-grown-dark.png")
                                        : QStringLiteral("commit-box-grown-light.png")));
        }
    }

    // The box is open while it was opened by hand, has a message or is set to amend. Escape takes
    // back only the first of these, so it has no effect while either of the others holds. That is
    // also why clearing "kept" closes the box without a key or click.
    void escapeClosesOnlyAnEmptyBoxWithoutAmend() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        box->commitButton()->click();
        press(box->editor(), Qt::Key_Escape);
        QVERIFY(!box->isExpanded());

        // A message left in the model opens a box that was never opened.
        ReviewState::of(*f.model).setCommitMessage(QStringLiteral("kept"));
        QVERIFY(box->isExpanded());
        press(box->editor(), Qt::Key_Escape);
        QVERIFY(box->isExpanded());
        ReviewState::of(*f.model).setCommitMessage(QString());
        QVERIFY(!box->isExpanded());
        ReviewState::of(*f.model).setAmend(true);
        QVERIFY(box->isExpanded());
        press(box->editor(), Qt::Key_Escape);
        QVERIFY(box->isExpanded());
        settle(*f.model);
    }

    void amendsWithTheLoadedMessage() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        // A second commit lets the count at the end tell the two outcomes apart: amending leaves 2
        // commits, a new one on top would make 3.
        f.repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("Second"));
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        QAction* amendLast =
            SidebarFixture::action(box->moreMenu(), QStringLiteral("Amend Last Commit\u2026"));
        amendLast->trigger();
        QVERIFY(ReviewState::of(*f.model).amend());
        // The switch is on at once, but the message has to be fetched from the last commit and is
        // waited for.
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*f.model).commitMessage(), QStringLiteral("Second"), 60000);
        QVERIFY(box->amendCheck()->isVisible());
        QVERIFY(box->amendCheck()->isChecked());
        QCOMPARE(box->commitButton()->text(), QStringLiteral("Amend"));
        // Nothing staged, yet an amend with a message may go.
        QVERIFY(box->commitButton()->isEnabled());
        QVERIFY(!SidebarFixture::action(box->moreMenu(), QStringLiteral("Commit and Push"))->isEnabled());

        // Unticking keeps the loaded text.
        box->amendCheck()->click();
        QVERIFY(!ReviewState::of(*f.model).amend());
        QCOMPARE(ReviewState::of(*f.model).commitMessage(), QStringLiteral("Second"));
        box->amendCheck()->click();
        box->editor()->setPlainText(QStringLiteral("Second, reworded"));
        // The click left the focus on Amend: the chord still commits.
        press(box->amendCheck(), Qt::Key_Return, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(lastSubject(f.repo), QStringLiteral("Second, reworded"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!ReviewState::of(*f.model).amend(), 60000);
        QCOMPARE(f.repo.git({QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")})
                     .trimmed(),
                 QStringLiteral("2"));
    }

    void commitAndPushKeepsTheBoxOpen() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // A repository of its own, so the pushed commit can be read where it arrived and not from
        // the local branch.
        const auto remote = f.repo.addBareRemote();
        f.repo.write(QStringLiteral("a.txt"), "b\n");
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.start();
        CommitBox* box = f.sidebar->commitBox();
        box->commitButton()->click();
        // Staged but without a message, so the action is off. QAction::trigger() does nothing on a
        // disabled action, so the trigger below also shows that the text has enabled it.
        QVERIFY(!SidebarFixture::action(box->moreMenu(), QStringLiteral("Commit and Push"))->isEnabled());
        box->editor()->setPlainText(QStringLiteral("Pushed from the box"));
        SidebarFixture::action(box->moreMenu(), QStringLiteral("Commit and Push"))->trigger();
        // The notice speaks of both steps, so once it is there the remote can be read without a
        // further wait.
        QTRY_COMPARE_WITH_TIMEOUT(OperationStatus::of(*f.model).notice(),
                                  QStringLiteral("Committed and pushed main."), 60000);
        QCOMPARE(remote
                     ->git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"),
                            QStringLiteral("main")})
                     .trimmed(),
                 QStringLiteral("Pushed from the box"));
        QVERIFY(box->isExpanded());
        QCOMPARE(box->editor()->toPlainText(), QString());
    }

    // A single stash leaves the title without a number; with four the title says how many there
    // are and that the latest is taken.
    void moreActionsFollowTheModel_data() {
        QTest::addColumn<int>("stashes");
        QTest::addColumn<QString>("pop");
        QTest::addColumn<bool>("popEnabled");
        QTest::newRow("none") << 0 << QStringLiteral("Pop Stash") << false;
        QTest::newRow("one") << 1 << QStringLiteral("Pop Stash") << true;
        QTest::newRow("four") << 4 << QStringLiteral("Pop Latest Stash (4 stashed)") << true;
    }
    void moreActionsFollowTheModel() {
        QFETCH(int, stashes);
        QFETCH(QString, pop);
        QFETCH(bool, popEnabled);
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Stashing needs a change to save, so each turn first writes "0", "1" and so on, which all
        // differ from the committed "a". The stash puts the file back, ready for the next turn.
        for (int i = 0; i < stashes; ++i) {
            f.repo.write(QStringLiteral("a.txt"), QByteArray::number(i) + '\n');
            f.repo.git({QStringLiteral("stash"), QStringLiteral("--quiet")});
        }
        f.repo.write(QStringLiteral("a.txt"), "changed\n");
        f.start();
        QMenu* menu = f.sidebar->commitBox()->moreMenu();
        QCOMPARE(SidebarFixture::titles(menu),
                 (QStringList{QStringLiteral("Commit and Push"), QStringLiteral("Amend Last Commit\u2026"),
                              QStringLiteral("Undo Last Commit"), QStringLiteral("-"),
                              QStringLiteral("Stash Changes\u2026"), pop, QStringLiteral("-"),
                              QStringLiteral("Stage All"), QStringLiteral("Unstage All")}));
        QCOMPARE(SidebarFixture::action(menu, pop)->isEnabled(), popEnabled);
        // A single commit has no parent to go back to.
        QVERIFY(!SidebarFixture::action(menu, QStringLiteral("Undo Last Commit"))->isEnabled());
        QVERIFY(SidebarFixture::action(menu, QStringLiteral("Stash Changes\u2026"))->isEnabled());
        // The item does not stash by itself: it raises a request in the window's presentation,
        // which is there as soon as the trigger returns.
        SidebarFixture::action(menu, QStringLiteral("Stash Changes\u2026"))->trigger();
        QVERIFY(WindowPresentation::of(*f.model)->asksToStash());

        run(ReviewOperations::of(*f.model).setScope(DiffScope::staged));
        f.repo.git({QStringLiteral("add"), QStringLiteral("a.txt")});
        f.reload();
        // Rules out an empty list as the reason why Stash Changes is disabled in the staged scope.
        QVERIFY(!ChangesState::of(*f.model).changes().isEmpty());
        QVERIFY(
            !SidebarFixture::action(f.sidebar->commitBox()->moreMenu(), QStringLiteral("Stash Changes\u2026"))
                 ->isEnabled());
    }

    void undoesTheLastCommitAndStagesAll() {
        SidebarFixture f;
        f.repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        f.repo.commitFile(QStringLiteral("a.txt"), "b\n", QStringLiteral("Take me back"));
        // Left untracked, so that Stage All has something to add beyond what the undo leaves
        // staged.
        f.repo.write(QStringLiteral("c.txt"), "c\n");
        f.start();
        QMenu* menu = f.sidebar->commitBox()->moreMenu();
        QVERIFY(SidebarFixture::action(menu, QStringLiteral("Undo Last Commit"))->isEnabled());
        SidebarFixture::action(menu, QStringLiteral("Undo Last Commit"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(ReviewState::of(*f.model).commitMessage(), QStringLiteral("Take me back"),
                                  60000);
        QCOMPARE(lastSubject(f.repo), QStringLiteral("First"));
        // Undoing takes back the commit but keeps its change in the index, so a.txt is staged
        // before Stage All runs.
        QTRY_VERIFY_WITH_TIMEOUT(ChangesState::of(*f.model).hasStagedChanges(), 60000);

        SidebarFixture::action(f.sidebar->commitBox()->moreMenu(), QStringLiteral("Stage All"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(
            f.repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QStringLiteral("a.txt\nc.txt\n"), 60000);
        // Git may show the staged files before the model has finished, so the model comes to rest
        // before the opposite is asked of it.
        settle(*f.model);
        SidebarFixture::action(f.sidebar->commitBox()->moreMenu(), QStringLiteral("Unstage All"))->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(
            f.repo.git({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")}),
            QString(), 60000);
    }
};

CORVASK_WIDGETS_TEST_MAIN(CommitBoxTest)
#include "test_commit_box.moc"
