/*
 * Checks the button that hands review notes to an agent session, on its own and inside the
 * sidebar. A case starts from a model with one changed file, puts notes straight into the review
 * record and then reads the button's title, its target menu and the status of the notes after a
 * click. Sending moves an open note to requested and may open or start a session, so cases that
 * send stop the sessions first and let the model settle after that, before the repository goes
 * away.
 */
#include "app/model/review_state.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/prominent_button.h"
#include "app/ui/tokens.h"
#include "app/views/common/send_notes_button.h"
#include "app/views/sidebar/sidebar.h"
#include "app/views/sidebar/sidebar_list.h"
#include "kit/review/review_record.h"
#include "kit/sessions/session_kind.h"
#include "support/artefacts.h"
#include "support/model_reads.h"
#include "support/review_state_writer.h"
#include "support/session_helpers.h"

#include "app/model/repository_fixture.h"

#include <QMenu>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

class SendNotesButtonTest : public QObject {
    Q_OBJECT

  private:
    RecordingWatchers watchers;

    ViewModel changed(TempRepo& repo) {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("a.txt"), "b\n");
        auto model = makeViewModel(repo.path(), watchers);
        run(model.start());
        return model;
    }

    // Writes notes into the record directly, without going through the operations of the model.
    // Calls add up, because each one copies the current record, appends to it and sets the whole
    // record again. Just the notes of this call are returned, so a test can give the button a part
    // of the notes on the file.
    static QList<ReviewNote> addNotes(RepositoryState& model, const QStringList& bodies,
                                      ReviewNote::Status status = ReviewNote::Status::open) {
        ReviewRecord record = ReviewState::of(model).record();
        QList<ReviewNote> added;
        for (const QString& body : bodies) {
            ReviewNote note =
                ReviewNote::make(testing::selectedWorktree(model), QStringLiteral("a.txt"),
                                 ReviewNote::Side::new_, 1, QStringLiteral("b"), QString(), body);
            note.status = status;
            record.notes.append(note);
            added.append(note);
        }
        ReviewStateWriter::setRecord(ReviewState::of(model), record);
        return added;
    }

    // Reads the notes back from the model rather than from the copies a test holds, since those
    // copies do not change when a request is sent.
    static QList<ReviewNote::Status> statuses(const RepositoryState& model) {
        QList<ReviewNote::Status> list;
        for (const ReviewNote& note : ReviewState::of(model).notesOnFile(QStringLiteral("a.txt")))
            list.append(note.status);
        return list;
    }

    // Stops the sessions the test started, so none outlives its repository.
    static void stopSessions(RepositoryState& model) {
        for (const auto& session : SessionStore::of(model).sessions())
            session->stop();
        // stop() may return while the process is still ending, so the sessions are polled until
        // none is running. With no sessions at all the condition holds at once. If the wait fails,
        // QVERIFY marks the test as failed and returns from this helper, and the caller goes on.
        QVERIFY(waitFor([&model] {
            const auto& sessions = SessionStore::of(model).sessions();
            return std::none_of(sessions.cbegin(), sessions.cend(),
                                [](const auto& session) { return session->runState().isRunning(); });
        }));
    }

  private Q_SLOTS:
    void sendsToTheDefaultAgent() {
        TempRepo repo;
        auto model = changed(repo);
        const QList<ReviewNote> notes = addNotes(*model, {"one", "two", "three"});

        // No notes: nothing shows, and a layout gives it no room.
        QWidget holder;
        // Made as a child of the holder, which deletes it. The holder itself is shown, so an
        // invisible button here is one that stays hidden by its own choice.
        auto* none = new SendNotesButton(model.get(), {}, &holder);
        holder.show();
        QVERIFY(!none->isVisible());

        // A single note gives a title without a number, while three below give "Send 3 notes to
        // agent".
        SendNotesButton one(model.get(), {notes[0]});
        QCOMPARE(one.sendButton()->text(), QStringLiteral("Send note to agent"));
        QCOMPARE(one.sendButton()->accessibleName(), QStringLiteral("Send note to agent"));
        QCOMPARE(one.toolTip(),
                 QStringLiteral("Types the request into the agent's input. You review it and press Return."));

        SendNotesButton three(model.get(), notes);
        three.show();
        QCOMPARE(three.sendButton()->text(), QStringLiteral("Send 3 notes to agent"));
        // No agent session yet: nothing to choose from.
        QVERIFY(three.targetButton()->isHidden());

        // With no agent session the model opens one for the request.
        QTest::mouseClick(three.sendButton(), Qt::LeftButton);
        // The status changes with the click itself, with no waiting in between, and it changes for
        // the three notes together.
        QCOMPARE(statuses(*model), QList<ReviewNote::Status>(3, ReviewNote::Status::requested));
        // Three notes make one request, so one session is opened and not one for each note.
        QCOMPARE(SessionStore::of(*model).sessions().size(), 1);
        QCOMPARE(SessionStore::of(*model).sessions()[0]->kind(), SessionKind::claude);
        stopSessions(*model);
        settle(*model);
    }

    // The title shows whole at the width the button asks for; a narrower place cuts it at its end,
    // never on both sides.
    void theTitleFitsOrIsCutAtItsEnd() {
        TempRepo repo;
        auto model = changed(repo);
        const QList<ReviewNote> notes = addNotes(*model, {"one"});
        SendNotesButton one(model.get(), notes);
        one.show();
        // Sizes are final only after the window has been laid out and exposed, so the widths are
        // not compared before that.
        QVERIFY(QTest::qWaitForWindowExposed(&one));
        ProminentButton* send = one.sendButton();
        QTRY_COMPARE(send->width(), send->sizeHint().width());
        QCOMPARE(send->shownTitle(), send->text());

        // Two thirds of the wanted width, say 100 where the title asks for 150, is sure to be too
        // narrow for the whole title.
        one.resize(send->sizeHint().width() * 2 / 3, one.height());
        QTRY_VERIFY(send->width() < send->sizeHint().width());
        QVERIFY(send->geometry().right() < one.width());
        const QString shown = send->shownTitle();
        // Dropping the last character removes the ellipsis, and what is left must be the start of
        // the full title: "Send note…" would leave "Send note", which begins "Send note to agent".
        // A title cut at its front or on both sides would fail this.
        QVERIFY2(shown.endsWith(QStringLiteral("…")) && send->text().startsWith(shown.chopped(1)),
                 qPrintable(shown));
        for (const bool dark : {false, true}) {
            Tokens::forceAppearance(&one, dark);
            QVERIFY(saveGrab(one, dark ? QStringLiteral("send-notes-narrow-dark.png")
                                       : QStringLiteral("send-notes-narrow-light.png")));
        }
        settle(*model);
    }

    void offersTheOtherAgents() {
        TempRepo repo;
        auto model = changed(repo);
        const QList<ReviewNote> notes = addNotes(*model, {"one"});
        addNotes(*model, {"already sent"}, ReviewNote::Status::requested);
        SessionStore& store = SessionStore::of(*model);
        // A session opened for a worktree belongs to it, and one opened with nullopt is shared.
        // The four cover the titles the menu has to tell apart: the first of a kind, a second of
        // that kind, a renamed shared one and a shared one with its default title.
        const auto own = store.open(SessionKind::claude, testing::selectedWorktree(*model), false);
        const auto shared = store.open(SessionKind::codex, std::nullopt, false);
        store.rename(*shared, QStringLiteral("reviewer"));
        const auto unnamed = store.open(SessionKind::codex, std::nullopt, false);
        // A second agent of the kind reads as its tab does.
        const auto second = store.open(SessionKind::claude, testing::selectedWorktree(*model), false);

        SendNotesButton button(model.get(), notes);
        button.show();
        QVERIFY(button.targetButton()->isVisible());
        QCOMPARE(button.targetButton()->accessibleName(), QStringLiteral("Send to another agent"));
        QCOMPARE(button.targetButton()->toolTip(), QStringLiteral("Send to another agent"));

        const QList<SessionAccess::Session*> targets = ReviewState::of(*model).requestTargets();
        QCOMPARE(targets.size(), 4);
        QStringList expected;
        // Goes through the targets in the model's order and looks up the title each should have,
        // so the comparison below also proves that the menu keeps this order. A second session of
        // a kind gets " 2" after the title, and a shared one gets " (shared)".
        for (const SessionAccess::Session* target : targets) {
            const auto session = store.session(target->id());
            expected.append(session == own      ? own->title()
                            : session == second ? own->title() + QStringLiteral(" 2")
                            : session == shared ? QStringLiteral("reviewer (shared)")
                                                : unnamed->title() + QStringLiteral(" (shared)"));
        }
        // The first target is the session the store names as the agent of the selected worktree.
        QCOMPARE(targets[0]->id(), store.agentSession(testing::selectedWorktree(*model))->id());
        QStringList shown;
        for (const QAction* item : button.targetMenu()->actions())
            shown.append(item->text());
        QCOMPARE(shown, expected);

        // Choosing one sends there; the note that was already sent keeps its status.
        const auto reviewer =
            std::find_if(button.targetMenu()->actions().cbegin(), button.targetMenu()->actions().cend(),
                         [](const QAction* item) { return item->text().startsWith(u"reviewer"); });
        QVERIFY(reviewer != button.targetMenu()->actions().cend());
        (*reviewer)->trigger();
        QCOMPARE(statuses(*model),
                 (QList<ReviewNote::Status>{ReviewNote::Status::requested, ReviewNote::Status::requested}));
        // Asks just that the chosen session has left its initial state, so one whose process has
        // already ended passes too. The worktree's own session must not be running, which shows
        // that the request went to the chosen target and not to the default.
        QVERIFY(shared->runState().value != TerminalSession::RunState::Case::notStarted);
        QVERIFY(!own->runState().isRunning());
        stopSessions(*model);
        settle(*model);
    }

    void sidebarOffersTheUnsentOpenNotes() {
        TempRepo repo;
        auto model = changed(repo);
        addNotes(*model, {"first", "second"});
        // Already requested, so the button must leave it out: three notes are on the file, and two
        // are counted.
        addNotes(*model, {"sent"}, ReviewNote::Status::requested);
        Sidebar sidebar(model.get());
        sidebar.resize(300, 700);
        sidebar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sidebar));
        SendNotesButton* button = sidebar.list()->sendNotesButton();
        QTRY_VERIFY(button->isVisible());
        QCOMPARE(button->sendButton()->text(), QStringLiteral("Send 2 notes to agent"));
        QCOMPARE(button->notes().size(), 2);
        // Under the last note row of the section.
        const auto& items = sidebar.list()->items();
        // Searches from the end, so the first hit is the last note row in the list.
        const auto last = std::find_if(items.crbegin(), items.crend(), [](const SidebarList::Item& item) {
            return item.kind == SidebarList::Kind::note;
        });
        QVERIFY(last != items.crend());
        // QRect::bottom() is top + height - 1, and one more pixel of overlap is allowed. For a row
        // at 100 with a height of 20, bottom() is 119 and the button may start at 118 or lower
        // down.
        QVERIFY(button->geometry().top() >= sidebar.list()->itemRect(*last).bottom() - 1);

        // Once every open note is sent the button goes.
        QTest::mouseClick(button->sendButton(), Qt::LeftButton);
        // Rebuilds the list right away instead of waiting for it to happen. The button is the same
        // object as before and is hidden, not deleted, so the pointer is still used after the
        // rebuild.
        sidebar.list()->rebuild();
        QVERIFY(button->isHidden());
        // There was no agent session before the click, so sending has opened one that must be
        // stopped here.
        stopSessions(*model);
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(SendNotesButtonTest)
#include "test_send_notes_button.moc"
