/*
 * Drives repository windows through the sheets and alerts that lie over them, against temporary
 * git repositories. A test sets a value on the model's shared state or on one window's
 * WindowState, the window's sheets object shows the dialog of the matching kind, and closing that
 * dialog must clear the value again. Flags on the model reach each window of that model, while
 * those in WindowState stay with one window. Other tests follow the keyboard focus as dialogs
 * close, make saves and pulls fail, and save pictures in light and dark. Opening is checked at
 * once, but background work, activation and focus are polled.
 */
#include "app/model/branch_sheet.h"
#include "app/model/branch_state.h"
#include "app/model/changes_state.h"
#include "app/model/draft_note.h"
#include "app/model/history_model.h"
#include "app/model/hunk_edit.h"
#include "app/model/model_fixture.h"
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_events.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/review_state.h"
#include "app/model/scripted_sessions.h"
#include "app/model/window_presentation.h"
#include "app/model/worktree_state.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/store_session_access.h"
#include "app/shell/command_registry.h"
#include "app/shell/repository_window.h"
#include "app/shell/repository_window_sheets.h"
#include "app/shell/window_state.h"
#include "app/terminal/terminal_emulator.h"
#include "app/ui/tokens.h"
#include "app/views/branches/branch_list.h"
#include "app/views/review/edit_hunk_sheet.h"
#include "app/views/sheets/stash_changes_sheet.h"
#include "kit/review/agent_request.h"
#include "kit/review/review_record_coding.h"
#include "kit/review/review_store.h"
#include "shell_fakes.h"
#include "support/artefacts.h"
#include "support/operation_status_writer.h"
#include "support/preference_waits.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"
#include "support/worktree_state_writer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace corvask;
using namespace corvask::testing;

using Kind = RepositoryWindowSheets::Kind;

namespace {

// Finds a button by its visible text, ignoring the "&" that marks a mnemonic, so "&OK" matches
// "OK". The cast is unchecked: the dialog must be a QMessageBox, so this does not work for the
// other sheets.
QAbstractButton* button(QDialog* dialog, const QString& text) {
    for (QAbstractButton* candidate : static_cast<QMessageBox*>(dialog)->buttons())
        if (candidate->text().remove(QLatin1Char('&')) == text) return candidate;
    // qFatal ends the whole test program, so callers can use the result without a null check.
    qFatal("no button %s", qPrintable(text));
}

// An idle agent whose terminal sits in the window: typing a request puts the focus there, as a real
// session's does, so the user can press Return to send it.
class AgentWithTerminal : public ScriptedSession {
  public:
    // The window has to exist before the agent, because the terminal is placed inside it. Running
    // and idle are set by hand, as no process stands behind the session.
    AgentWithTerminal(QWidget* window, const QString& worktree)
        : ScriptedSession(Kind::claude, worktree), emulator(new TerminalEmulator),
          terminal(new AgentTerminalView(emulator, nullptr, window)) {
        // The view becomes the emulator's Qt parent and deletes it, which is why this class has no
        // destructor for it.
        emulator->setParent(terminal);
        terminal->setGeometry(0, 0, 200, 100);
        terminal->show();
        running = true;
        agentState = AgentState::idle;
    }
    // The focus moves only when the base class reports that the text was typed and the terminal's
    // window is on screen. A refused request leaves the keyboard where it was.
    bool send(const QString& text, bool force) override {
        const bool typedNow = ScriptedSession::send(text, force);
        if (typedNow && terminal->window()->isVisible()) terminal->setFocus(Qt::OtherFocusReason);
        return typedNow;
    }

    // Declared before the terminal because members are initialised in this order and the view's
    // constructor is handed the emulator.
    TerminalEmulator* emulator;
    AgentTerminalView* terminal;
};

} // namespace

// Each test function, and each row of a table, gets its own FakeShell, while the registry and the
// preferences are shared by the whole process. Tests therefore use a new TempRepo path to get a
// model of their own, and must undo what they change in shared state.
class RepositoryWindowSheetsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    // Runs once before the first test, so the factory is in place before a test asks the registry
    // for a model.
    void initTestCase() { RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory()); }

    void init() { shell = std::make_unique<FakeShell>(); }
    // Runs after the test function has returned and its local windows are gone, so the app they
    // point to outlives them.
    void cleanup() { shell.reset(); }

    void errorAlertShowsTheMessageUntilOK() {
        TempRepo repo;
        // The registry hands out a plain pointer that the test does not delete, and the model can
        // serve several windows.
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        QVERIFY(!window.sheets()->shown(Kind::errorAlert));
        // The message contains tags on purpose: they must reach the user as typed, which the plain
        // text format checked below ensures.
        OperationStatusWriter::setErrorMessage(OperationStatus::of(*model),
                                               QStringLiteral("fatal: <b>not</b> a branch"));
        auto* alert = qobject_cast<QMessageBox*>(window.sheets()->shown(Kind::errorAlert));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Something went wrong"));
        QCOMPARE(alert->informativeText(), QStringLiteral("fatal: <b>not</b> a branch"));
        QCOMPARE(alert->textFormat(), Qt::PlainText);
        QCOMPARE(alert->windowModality(), Qt::WindowModal);
        QVERIFY(alert->isVisible());
        // A dialog of the window, titled with what it says, with the icon set's warning symbol.
        QCOMPARE(alert->windowTitle(), QStringLiteral("Something went wrong"));
        // The window type and the missing minimise and maximise hints tell the platform to treat
        // the alert as a dialog, not as a second main window.
        QCOMPARE(alert->windowType(), Qt::Dialog);
        QVERIFY(!(alert->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(!alert->iconPixmap().isNull());
        // Wide enough for its title as a title bar draws it: bold and larger, a close button and an
        // icon on either side of a centred title.
        QFont bold = QApplication::font();
        bold.setBold(true);
        // If the application font is 10 points, the title is measured at 11.5 points bold. With a
        // measured width of 200 pixels the alert must then be at least 200 + 2 * 72 = 344 pixels
        // wide.
        bold.setPointSizeF(bold.pointSizeF() * 1.15);
        QVERIFY2(alert->width() >= QFontMetrics(bold).horizontalAdvance(alert->windowTitle()) + 2 * 72,
                 qPrintable(QString::number(alert->width())));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(alert, dark);
            QVERIFY(saveGrab(*alert, dark ? QStringLiteral("error-alert-dark.png")
                                          : QStringLiteral("error-alert-light.png")));
        }

        // The click has to travel through the model: OK clears the message there, and the sheets
        // follow the model. If only the dialog closed, the message would stay set behind it.
        button(alert, QStringLiteral("OK"))->click();
        QCOMPARE(OperationStatus::of(*model).errorMessage(), std::nullopt);
        QVERIFY(!window.sheets()->shown(Kind::errorAlert));

        // The next failure brings it back; the model clearing it closes it.
        OperationStatusWriter::setErrorMessage(OperationStatus::of(*model), QStringLiteral("again"));
        QVERIFY(window.sheets()->shown(Kind::errorAlert));
        OperationStatus::of(*model).dismissErrorMessage();
        QVERIFY(!window.sheets()->shown(Kind::errorAlert));
    }

    // A save that fails shows in the window, naming the file; the next change tries again, and a save
    // that then works takes the record's failure away.
    void failedSavesShowInTheWindow_data() {
        QTest::addColumn<bool>("settings");
        QTest::newRow("review record") << false;
        QTest::newRow("settings") << true;
    }
    // One body serves two kinds of file: the row picks the path, the change that triggers a save,
    // and the checks that apply to just one of them.
    void failedSavesShowInTheWindow() {
        QFETCH(bool, settings);
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        const QString file = settings ? Preferences::shared().fileName() : model->store().url();
        QVERIFY(testing::settle());
        // The folder may not exist yet, since nothing in this test has saved before this point.
        QVERIFY(QDir().mkpath(QFileInfo(file).path()));
        {
            // A record that reads, so that only its being read-only stops the save.
            QFile blocked(file);
            // Opening for writing alone truncates the file. The settings row keeps it empty, while
            // the record row fills it with a valid, empty record.
            QVERIFY(blocked.open(QIODevice::WriteOnly));
            if (!settings) blocked.write(ReviewRecordCoding::encode(ReviewRecord()));
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        // Makes one change that has to be saved. The calls below pass true and then false, so the
        // second is a new value and not a repeat of the first.
        const auto change = [&](bool value) {
            if (settings)
                Preferences::shared().setSplitDiff(value);
            else
                model->setViewed({}, value);
        };

        change(true);
        // The outcome of the save is not available as soon as the change returns, so the alert is
        // polled for.
        QTRY_VERIFY(window.sheets()->shown(Kind::errorAlert));
        auto* alert = qobject_cast<QMessageBox*>(window.sheets()->shown(Kind::errorAlert));
        QVERIFY(alert->informativeText().startsWith(QStringLiteral("Could not save ") + file));
        QVERIFY(alert->informativeText().contains(QStringLiteral("read-only")));
        // The alert alone would not show that the value stayed out of the file, so the stored
        // setting is looked up too.
        if (settings) QVERIFY(!testing::storedSetting(QStringLiteral("splitDiff")).isValid()); // not saved
        // The picture names carry only the appearance, so pictures from the settings row would
        // overwrite those of the record row.
        if (!settings) {
            const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
            QDir().mkpath(folder);
            for (const bool dark : {false, true}) {
                // The palette belongs to the whole application, so it is put back to light after
                // the loop for the tests that follow.
                QApplication::setPalette(Tokens::palette(dark));
                Tokens::forceAppearance(alert, dark);
                QVERIFY(QTest::qWaitForWindowExposed(alert));
                QVERIFY(alert->grab().save(
                    folder + QStringLiteral("/save-failure-alert-%1.png")
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
            QApplication::setPalette(Tokens::palette(false));
        }
        // The failing save must be over before the file becomes writable, or it could still
        // succeed and blur the two halves of the test.
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());

        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        change(false);
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QVERIFY(testing::settle());
        // The settings file was emptied above, so in that row a size above zero shows that the
        // second change was written.
        QVERIFY(QFileInfo(file).size() > 0);
        // Only the record row expects the later success to take the alert away. For the settings
        // row the message is dismissed by the next call.
        if (!settings) QVERIFY(!window.sheets()->shown(Kind::errorAlert));
        OperationStatus::of(*model).dismissErrorMessage();
        // The settings path is the same for the whole process, so the file is removed to keep it
        // from reaching later tests.
        QFile::remove(file);
    }

    // A review record that cannot be read is set aside as it is, and its window says where, once and
    // in words; new notes go into a fresh record, never over the copy.
    void anUnreadableRecordIsSaidInItsWindow() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // A store of the test's own gives the path and writes the record. The model is asked for
        // only after the file has been damaged, so the first thing it can read is the broken
        // version.
        const QString url = ReviewStore(repo.path()).url();
        ReviewRecord record;
        record.notes.append(ReviewNote::make(repo.path(), QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                             QStringLiteral("a"), QString(),
                                             QStringLiteral("Keep this note.")));
        ReviewStore(repo.path()).save(record);
        // Keeps the exact bytes left in the file, to compare them with the copy at the end.
        QByteArray half;
        {
            QFile file(url);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Integer division drops a remainder: a record of 401 bytes leaves its first 200.
            // Reading comes before resize, which then cuts the file to that same length.
            half = file.readAll().left(file.size() / 2);
            QVERIFY(file.resize(half.size()));
        }
        // The expected warning is declared before it can be logged. QtTest also fails the test if
        // no such warning arrives, so this checks the log as well as quieting it.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to .*unreadable-")));

        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        // The record is read on the pool, and taken in when the shown window starts its model.
        window.show();
        // Looks the alert up afresh on each poll, as there is no dialog to hold on to until the
        // record has been read.
        const auto shownAlert = [&] {
            return qobject_cast<QMessageBox*>(window.sheets()->shown(Kind::errorAlert));
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownAlert(), 60000);
        QMessageBox* alert = shownAlert();
        // The copy lies beside the record and has its name plus ".unreadable-" and a varying end,
        // so it is found by pattern. One match is required, since the alert must name that very
        // file.
        const QStringList copies =
            QDir(QFileInfo(url).path())
                .entryList({QFileInfo(url).fileName() + QStringLiteral(".unreadable-*")});
        QCOMPARE(copies.size(), 1);
        const QString copy = QFileInfo(url).path() + QLatin1Char('/') + copies.at(0);
        QCOMPARE(alert->informativeText(), RepositoryModel::recordUnreadableText(copy));
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Tokens::palette(dark));
            Tokens::forceAppearance(alert, dark);
            QVERIFY(QTest::qWaitForWindowExposed(alert));
            QVERIFY(saveGrab(*alert, QStringLiteral("record-set-aside-%1.png")
                                         .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        QApplication::setPalette(Tokens::palette(false));
        button(alert, QStringLiteral("OK"))->click();
        QTRY_VERIFY(!window.sheets()->shown(Kind::errorAlert));

        // Writes a note through the same route as the review does: the draft is placed in the
        // state, then saved by the model.
        ReviewState::of(*model).setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                                       QStringLiteral("a"), QString(),
                                                       QStringLiteral("A new note.")});
        model->saveDraftNote();
        QTRY_VERIFY(!ReviewState::of(*model).isSavingRecord());
        QVERIFY(!window.sheets()->shown(Kind::errorAlert));
        // Exactly one note means the fresh record holds the new one and nothing recovered from the
        // damaged record.
        QCOMPARE(ReviewStore(repo.path()).load().notes.size(), 1);
        QFile kept(copy);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must still hold the same bytes after the new save, and the check below shows
        // that no second copy was made.
        QCOMPARE(kept.readAll(), half);
        QCOMPARE(QDir(QFileInfo(url).path())
                     .entryList({QFileInfo(url).fileName() + QStringLiteral(".unreadable-*")}),
                 copies);
    }

    // Covers both ways out of the pull alert. Each clears the failure from the window's state, but
    // only asking the agent types something.
    void pullAlertClosesOrAsksAnAgent() {
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        auto sessions = std::make_unique<StoreWithScriptedSessions>(WorktreeState::of(*model).rootPath());
        // The raw pointer stays usable after the store is moved into the model, because the move
        // hands over the store and not the sessions inside it.
        ScriptedSession* agent = sessions->scripted.add(
            idleAgent(SessionAccess::Kind::claude, WorktreeState::of(*model).selectedPath()));
        model->setSessions(std::move(sessions));
        RepositoryWindow window(repo.path(), model, shell->app.get());
        WindowState* state = window.windowState();
        const QString git = QStringLiteral("fatal: Not possible to fast-forward, aborting.");

        state->setPullFailure(git);
        auto* alert = qobject_cast<QMessageBox*>(window.sheets()->shown(Kind::pullAlert));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Pull did not finish"));
        // Git's own words come first and the explanation follows after a blank line, so the cause
        // is not hidden behind the advice.
        QCOMPARE(alert->informativeText(),
                 git + QStringLiteral(
                           "\n\nPull only moves the branch forward. When the branch and its upstream have "
                           "both moved, Sync rebases onto it or merges it in, or an agent can."));
        QVERIFY(!window.sheets()->shown(Kind::errorAlert)); // a failed pull is not an error alert
        button(alert, QStringLiteral("Close"))->click();
        QCOMPARE(state->pullFailure(), std::nullopt);
        QVERIFY(agent->typed.isEmpty());

        // The agent of the worktree gets the request made from git's words.
        state->setPullFailure(git);
        button(window.sheets()->shown(Kind::pullAlert), QStringLiteral("Ask Agent"))->click();
        // The request goes in as one bracketed paste, so a terminal program that supports it takes
        // line breaks inside as text and not as presses of Return.
        QCOMPARE(agent->typed,
                 QStringList{AgentRequest::bracketedPaste(BranchState::of(*model).pullFailureRequest(git))});
        QVERIFY(agent->typed.first().contains(git));
        QCOMPARE(state->pullFailure(), std::nullopt);
        QVERIFY(!window.sheets()->shown(Kind::pullAlert));
    }

    // Whatever sheet or alert types a request into the agent, the keyboard is in the agent's terminal
    // once it has closed, not back on the row it was opened from: Return then sends the request.
    void aRequestTypedFromASheetLeavesTheKeyboardInTheAgent_data() {
        QTest::addColumn<QString>("asking");
        QTest::newRow("pull alert") << QStringLiteral("Ask Agent");
        QTest::newRow("merge sheet") << QStringLiteral("Ask Agent to Merge");
        QTest::newRow("rebase sheet") << QStringLiteral("Ask Agent to Rebase");
    }
    void aRequestTypedFromASheetLeavesTheKeyboardInTheAgent() {
        QFETCH(QString, asking);
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Gives topic a commit that main lacks and then returns to main, so that merging or
        // rebasing has something to act on.
        repo.branch(QStringLiteral("topic"));
        repo.checkout(QStringLiteral("topic"));
        repo.commitFile(QStringLiteral("t.txt"), "t\n");
        repo.checkout(QStringLiteral("main"));
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        auto sessions = std::make_unique<StoreWithScriptedSessions>(WorktreeState::of(*model).rootPath());
        StoreWithScriptedSessions* store = sessions.get();
        // The store goes into the model empty, and the agent is added later through the kept
        // pointer: the agent needs the window, and the window is built with the model already set
        // up.
        model->setSessions(std::move(sessions));
        RepositoryWindow window(repo.path(), model, shell->app.get());
        // The cast is sound because the object added is the one created in this same statement;
        // add() returns it as its base type.
        auto* agent = static_cast<AgentWithTerminal*>(store->scripted.add(
            std::make_unique<AgentWithTerminal>(&window, WorktreeState::of(*model).selectedPath())));
        // The history beside the agent's terminal, its branches listed.
        ReviewState::of(*model).setIsReviewing(true);
        WindowPresentation::of(*model)->setShowsHistory(true);
        window.resize(1440, 900);
        window.show();
        window.activateWindow();
        // Focus can be checked only in an active window, so the test waits for activation before
        // it touches the focus.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        auto* row = window.historyColumn()->findChild<BranchList*>();
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible());
        // Puts the keyboard on the branch list first. That is where focus would normally return
        // when the sheet closes, which makes the final check meaningful.
        row->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), row);

        // The alert is opened through the window's state and the two branch sheets through the
        // history model, but the steps after this are the same for all three.
        if (asking == QLatin1String("Ask Agent"))
            window.windowState()->setPullFailure(
                QStringLiteral("fatal: Not possible to fast-forward, aborting."));
        else if (asking == QLatin1String("Ask Agent to Merge"))
            HistoryModel::of(*model)->setSheet(BranchSheet::merge(QStringLiteral("topic")));
        else
            HistoryModel::of(*model)->setSheet(BranchSheet::rebase(QStringLiteral("topic")));
        QTRY_VERIFY(QApplication::activeModalWidget());
        QDialog* sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(sheet);
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QPushButton* ask = nullptr;
        // A sheet may enable its button only after some work of its own, so the buttons are
        // searched again on each poll until one has the right text and is enabled.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QPushButton* each : sheet->findChildren<QPushButton*>())
                    if (each->text().remove(QLatin1Char('&')) == asking && each->isEnabled()) ask = each;
                return ask != nullptr;
            }(),
            60000);
        ask->click();
        // Exactly one entry shows that the click typed the request once; the focus is examined
        // only after the sheet has gone.
        QCOMPARE(agent->typed.size(), 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // The platform may move the focus a turn after the hide.
        QTest::qWait(100);
        QTRY_COMPARE(QApplication::focusWidget(), agent->terminal);
        settle(*model);
    }

    // The palette is a frameless window over the top of its window, which goes as a popup does when
    // the focus goes elsewhere; the model hears it.
    void thePaletteClosesWhenItLosesTheFocus() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        WindowPresentation::of(*model)->setShowsPalette(true);
        QDialog* palette = window.sheets()->shown(Kind::palette);
        QVERIFY(palette);
        QCOMPARE(palette->windowType(), Qt::Dialog);
        QVERIFY(palette->windowFlags() & Qt::FramelessWindowHint);
        // A modal palette would block its window, and then activating the window could not be what
        // closes it.
        QCOMPARE(palette->windowModality(), Qt::NonModal);
        QVERIFY(QTest::qWaitForWindowActive(palette));
        // QRect::center() rounds to whole pixels: a window 1440 wide at x = 0 has its centre at
        // 719, not 719.5. One pixel of difference is therefore allowed.
        QVERIFY(qAbs(palette->geometry().center().x() - window.geometry().center().x()) <= 1);
        QVERIFY(window.geometry().contains(palette->geometry()));
        // Activating the window takes the focus from the palette. The flag on the model is checked
        // as well as the dialog, since a flag left set would no longer match what is on screen.
        window.activateWindow();
        QTRY_VERIFY(!WindowPresentation::of(*model)->showsPalette());
        QVERIFY(!window.sheets()->shown(Kind::palette));
    }

    // A palette that closes while it has the focus gives it back to its window, so the window's keys
    // work at once even with no window manager to do it.
    void thePaletteGivesTheFocusBackToItsWindow() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The window was active before the palette opened, so the last check asks for a return to
        // the earlier state.
        WindowPresentation::of(*model)->setShowsPalette(true);
        QDialog* palette = window.sheets()->shown(Kind::palette);
        QVERIFY(palette);
        QVERIFY(QTest::qWaitForWindowActive(palette));
        // Keys go to whichever widget has the focus inside the palette, so the test does not
        // depend on how the palette is built. Return then runs the match, seen by the history flag
        // turning on.
        QTest::keyClicks(palette->focusWidget(), QStringLiteral("history"));
        QTest::keyClick(palette->focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(WindowPresentation::of(*model)->showsHistory());
        QVERIFY(!WindowPresentation::of(*model)->showsPalette());
        // The platform may drop the focus a turn after the hide.
        QTest::qWait(100);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    // An alert over a sheet gives the focus back to where it was in the sheet, not to the window the
    // sheet blocks, so typing, Tab and Escape go on there; the sheet's closing gives it to the window.
    void anAlertGivesTheFocusBackToItsSheet() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        // Leaves a change that is not committed, so there is something to stash.
        repo.write(QStringLiteral("a.txt"), "b\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        window.resize(1440, 900);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        WindowPresentation::of(*model)->setAsksToStash(true);
        QDialog* sheet = window.sheets()->shown(Kind::stash);
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* stash = sheet->findChild<StashChangesSheet*>();
        QTRY_COMPARE(QApplication::focusWidget(), stash->nameField());
        // Not the first field, which the sheet would give the focus to anyway.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* there = QApplication::focusWidget();
        // The Tab must have moved the focus to another widget inside the sheet. Otherwise the
        // later comparison could pass just because the sheet starts on its name field.
        QVERIFY(there && there != stash->nameField() && sheet->isAncestorOf(there));

        // The error is set directly while the sheet is open, which puts the alert on top without
        // running a stash that really fails.
        OperationStatusWriter::setErrorMessage(OperationStatus::of(*model),
                                               QStringLiteral("fatal: could not stash"));
        QDialog* alert = window.sheets()->shown(Kind::errorAlert);
        QTRY_COMPARE(QApplication::activeWindow(), alert);
        QVERIFY(alert->isAncestorOf(QApplication::focusWidget()));
        // Return must work on whatever has the focus in the alert, so the alert can be closed
        // without the mouse.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!window.sheets()->shown(Kind::errorAlert));
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        // Compares the widget itself, not merely the sheet: the user goes on at the very field
        // they left.
        QCOMPARE(QApplication::focusWidget(), there);

        // With the focus back in the sheet, Escape reaches it, closes it and clears the flag that
        // opened it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!WindowPresentation::of(*model)->asksToStash());
        QTRY_COMPARE(QApplication::activeWindow(), &window);
    }

    // A pull started from the palette that fails shows the same alert as the toolbar's.
    void aPullFromThePaletteShowsItsFailure() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        // The window is not shown in this test, so the model is started by hand.
        run(model->start());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        // The spy is connected before the command runs, so the end of the pull cannot be missed.
        QSignalSpy ended(&RepositoryEvents::shared(), &RepositoryEvents::pullEnded);
        // Nothing to pull from: git refuses.
        CommandRegistry::command(ActionId::pull).run(CommandContext{model, &window});
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        // The failure has to arrive in the state of the window named in the command's context,
        // since that is what its pull alert is shown from.
        const std::optional<QString> git = window.windowState()->pullFailure();
        QVERIFY(git && !git->isEmpty());
        auto* alert = qobject_cast<QMessageBox*>(window.sheets()->shown(Kind::pullAlert));
        QVERIFY(alert);
        QVERIFY(alert->informativeText().startsWith(*git));
        // Closing the alert clears the first failure, so that an alert seen after the second pull
        // could only come from that pull.
        button(alert, QStringLiteral("Close"))->click();

        // One that works leaves no alert behind.
        std::shared_ptr<TempRepo> origin = repo.addBareRemote();
        // Pushing with -u creates main on the remote and sets it as upstream. The next pull then
        // has a source and finds nothing new, which git counts as success.
        repo.git({QStringLiteral("push"), QStringLiteral("--quiet"), QStringLiteral("-u"),
                  QStringLiteral("origin"), QStringLiteral("main")});
        CommandRegistry::command(ActionId::pull).run(CommandContext{model, &window});
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 2, 20000);
        // The second argument of the signal carries the failure, and nullopt means the pull
        // worked.
        QCOMPARE(ended.last().at(1).value<std::optional<QString>>(), std::nullopt);
        // Gives events still in the queue a chance to run, so an alert that came late would be
        // seen by the next check.
        QCoreApplication::processEvents();
        QVERIFY(!window.sheets()->shown(Kind::pullAlert));
        settle(*model);
    }

    // Walks a table of sheets through one cycle: set the flag, find the dialog, reject it, and see
    // both flag and dialog gone.
    void eachSheetResetsItsStateWhenDismissed() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        WindowState* state = window.windowState();
        // Pairs the call that asks for a sheet with the one that reads the same request back,
        // which lets a single loop handle flags kept in different objects.
        struct Case {
            Kind kind;
            std::function<void()> ask;
            std::function<bool()> asked;
            QString sheet; // the dialog's name
        };
        const Worktree worktree{repo.path(), {}, QStringLiteral("main"), true};
        const QList<Case> cases{
            {Kind::palette, [&] { WindowPresentation::of(*model)->setShowsPalette(true); },
             [&] { return WindowPresentation::of(*model)->showsPalette(); },
             QStringLiteral("commandPalette")},
            {Kind::stash, [&] { WindowPresentation::of(*model)->setAsksToStash(true); },
             [&] { return WindowPresentation::of(*model)->asksToStash(); },
             QStringLiteral("stashChangesSheet")},
            {Kind::sync, [&] { WindowPresentation::of(*model)->setAsksToSync(true); },
             [&] { return WindowPresentation::of(*model)->asksToSync(); }, QStringLiteral("syncSheet")},
            {Kind::forcePush, [&] { WindowPresentation::of(*model)->setAsksToForcePush(true); },
             [&] { return WindowPresentation::of(*model)->asksToForcePush(); },
             QStringLiteral("forcePushSheet")},
            {Kind::newWorktree, [&] { state->setNewWorktree(true); }, [&] { return state->newWorktree(); },
             QStringLiteral("newWorktreeSheet")},
            {Kind::removeWorktree, [&] { state->setRemoving(worktree); },
             [&] { return state->removing().has_value(); }, QStringLiteral("removeWorktreeSheet")},
            {Kind::editHunk,
             [&] {
                 // The text "a" given here is what the editor must show when the loop reaches this
                 // sheet.
                 ReviewState::of(*model).setHunkEdit(
                     HunkEdit{QStringLiteral("a.txt"), 0, QStringLiteral("a")});
             },
             [&] { return ReviewState::of(*model).hunkEdit().has_value(); }, QStringLiteral("editHunkSheet")},
        };
        for (const Case& each : cases) {
            each.ask();
            // The dialog is looked up straight after the request, with no wait, so it must appear
            // within the call that sets the flag.
            QDialog* sheet = window.sheets()->shown(each.kind);
            QVERIFY(sheet);
            QCOMPARE(sheet->objectName(), each.sheet);
            QVERIFY(sheet->isVisible());
            // The palette floats over the window instead.
            QCOMPARE(sheet->windowModality(), each.kind == Kind::palette ? Qt::NonModal : Qt::WindowModal);
            if (each.kind == Kind::editHunk)
                QCOMPARE(static_cast<EditHunkSheet*>(sheet)->editor()->toPlainText(), QStringLiteral("a"));
            sheet->reject(); // Escape, or the sheet's own Cancel
            // A flag left set would keep the request alive after the dialog has gone, and setting
            // it to true again would be no change.
            QVERIFY(!each.asked());
            QVERIFY(!window.sheets()->shown(each.kind));
        }
    }

    // Two windows share one model, which separates state that belongs to a window from state that
    // belongs to the model.
    void windowOwnSheetsShowInTheirWindowOnly() {
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow first(repo.path(), model, shell->app.get());
        RepositoryWindow second(repo.path(), model, shell->app.get());
        first.windowState()->setNewWorktree(true);
        QVERIFY(first.sheets()->shown(Kind::newWorktree));
        QVERIFY(!second.sheets()->shown(Kind::newWorktree));
        QVERIFY(!second.windowState()->newWorktree());
        // A model flag shows in every window of the model.
        WindowPresentation::of(*model)->setAsksToSync(true);
        QVERIFY(first.sheets()->shown(Kind::sync));
        QVERIFY(second.sheets()->shown(Kind::sync));
        // Rejecting the sheet in the first window must close it in the second too, because both
        // follow the same flag.
        first.sheets()->shown(Kind::sync)->reject();
        QVERIFY(!WindowPresentation::of(*model)->asksToSync());
        QVERIFY(!second.sheets()->shown(Kind::sync));
    }

    void removeSheetKeepsTheWorktreeItWasOpenedFor() {
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        RepositoryWindow window(repo.path(), model, shell->app.get());
        const Worktree chosen{QStringLiteral("/elsewhere/fix"), {}, QStringLiteral("fix"), false};
        window.windowState()->setRemoving(chosen);
        QDialog* sheet = window.sheets()->shown(Kind::removeWorktree);
        // Changes the selection while the sheet is open. A sheet that followed the selection would
        // now be about another worktree than the one the user chose to remove.
        WorktreeStateWriter::setSelectedPath(WorktreeState::of(*model), QStringLiteral("/elsewhere/other"));
        // The same pointer means that the open dialog was kept and not replaced by a new one.
        QCOMPARE(window.sheets()->shown(Kind::removeWorktree), sheet);
        QStringList shown;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            shown.append(label->text());
        // The labels are searched for the full path of the chosen worktree; on failure the joined
        // texts show what the sheet said instead.
        QVERIFY2(shown.contains(chosen.path), qPrintable(shown.join(QLatin1Char('|'))));
        // Accepting must clear the request just as rejecting does. The chosen path is made up and
        // does not belong to the temporary repository.
        sheet->accept();
        QCOMPARE(window.windowState()->removing(), std::nullopt);
    }

    void grabsTheAlertsInLightAndDark() {
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        TempRepo repo;
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        for (const bool dark : {false, true}) {
            // Set before the window is built, so that it and its alert start out in the right
            // colours. Each pass builds its own window.
            QApplication::setPalette(Tokens::palette(dark));
            RepositoryWindow window(repo.path(), model, shell->app.get());
            Tokens::forceAppearance(&window, dark);
            // The message has two lines, so the picture also shows how the alert lays out longer
            // output from git.
            window.windowState()->setPullFailure(
                QStringLiteral("hint: Diverging branches can't be fast-forwarded.\nfatal: Not possible to "
                               "fast-forward, aborting."));
            QDialog* alert = window.sheets()->shown(Kind::pullAlert);
            QVERIFY(QTest::qWaitForWindowExposed(alert));
            QVERIFY(alert->grab().save(folder +
                                       QStringLiteral("/pull-alert-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // Closes the alert while its window still exists, before the window goes out of scope
            // at the end of the pass.
            alert->reject();
        }
        QApplication::setPalette(Tokens::palette(false));
    }

    void grabsTheWindowWithItsChrome() {
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RepositoryModel* model = RepositoryRegistry::shared().model(repo.path());
        // An agent that waits for permission, for the bar over the review.
        auto sessions = std::make_unique<StoreWithScriptedSessions>(WorktreeState::of(*model).rootPath());
        // The agent is created idle and then switched to waiting through the pointer that add()
        // returns, before the store is handed to the model.
        sessions->scripted
            .add(idleAgent(SessionAccess::Kind::claude, WorktreeState::of(*model).selectedPath()))
            ->agentState = AgentState::waiting;
        model->setSessions(std::move(sessions));
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Tokens::palette(dark));
            RepositoryWindow window(repo.path(), model, shell->app.get());
            Tokens::forceAppearance(&window, dark);
            window.resize(1200, 560);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // The model outlives the windows of both passes, so the wait matters mainly in the
            // first, before the changes have been loaded.
            QTRY_VERIFY_WITH_TIMEOUT(ChangesState::of(*model).hasLoaded(), 20000);
            ReviewState::of(*model).setIsReviewing(true);
            WindowPresentation::of(*model)->setHidesTerminal(true);
            OperationStatusWriter::setNotice(OperationStatus::of(*model),
                                             QStringLiteral("Pushed main to origin."));
            QTest::qWait(400); // the toast's arrival
            QVERIFY(window.grab().save(folder +
                                       QStringLiteral("/window-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            // The notice and the review flag live on the model and would carry over into the dark
            // pass, so they are reset for the next window.
            OperationStatus::of(*model).dismissNotice();
            ReviewState::of(*model).setIsReviewing(false);
        }
        QApplication::setPalette(Tokens::palette(false));
    }
};

// These tests need a widgets application, so they use the project's own main for widget tests and
// not the one without an application.
CORVASK_WIDGETS_TEST_MAIN(RepositoryWindowSheetsTest)
#include "test_repository_window_sheets.moc"
