#include "app/model/draft_note.h"
#include "app/model/operation_status.h"
#include "app/model/repository_fixture.h"
#include "app/model/review_operations.h"
#include "app/model/review_state.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/session_tab.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/tokens.h"
#include "kit/json/uuid_text.h"
#include "kit/review/review_record.h"
#include "kit/sessions/saved_session.h"
#include "support/artefacts.h"
#include "support/preference_waits.h"
#include "support/session_helpers.h"
#include "support/whole_text.h"

#include <QLabel>
#include <QPushButton>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

// A stub agent started in a repository of its own, with bracketed paste turned off once it is up.
struct PastelessStub {
    TempRepo repo;
    ViewModel model;
    std::shared_ptr<TerminalSession> agent;
    QString id;

    PastelessStub(RecordingWatchers& watchers, SessionKind kind) {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        model = makeViewModel(repo.path(), watchers);
        run(model.start());
        agent = SessionStore::of(*model).open(kind, repo.path(), true);
        id = UuidText::format(agent->id());
    }

    bool started() {
        if (!waitFor([&] { return !stubLog(repo.path(), id).isEmpty(); })) return false;
        // The stub turns bracketed paste on as it starts: until that has been parsed, the mode is off
        // already, and the wait below would not wait for the stub's turning it off.
        if (!waitFor([&] { return agent->takesPastes(); })) return false;
        stubCommand(repo.path(), id, "paste-off");
        return waitFor([&] { return !agent->takesPastes(); });
    }
};

// The bar over a session's terminal while a request waits, over a stub Claude Code.
class RequestBarTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    // With bracketed paste off even Insert now holds the request: the bar says so, and types it once
    // the agent takes pastes again.
    void insertNowSaysWhyItHoldsWithoutBracketedPaste() {
        PastelessStub stub(watchers, SessionKind::claude);
        QVERIFY(stub.started());
        TempRepo& repo = stub.repo;
        const auto& model = stub.model;
        SessionStore& store = SessionStore::of(*model);
        const auto& agent = stub.agent;
        const QString& id = stub.id;
        QVERIFY(!agent->send(QStringLiteral("please look"), false));

        SessionBody body(*model, store, agent, true, false, {});
        body.resize(500, 300);
        body.show();
        const QString held =
            QStringLiteral("A request is waiting: Claude Code does not take pasted text right now.");
        QCOMPARE(body.requestText(), held);
        // The longest text reads whole at the column's width in a 1440-wide window and in a pane of
        // a three-way split: it wraps, and the buttons go below it, one under the other at the end.
        QWidget* bar = body.findChild<QWidget*>(QStringLiteral("requestBar"));
        QVERIFY(bar);
        const QList<const QWidget*> pieces{bar->findChild<QLabel*>(QStringLiteral("requestText")),
                                           bar->findChild<QPushButton*>(QStringLiteral("insertRequest")),
                                           bar->findChild<QPushButton*>(QStringLiteral("dropRequest"))};
        for (const int width : {518, 300, 170, 120}) {
            body.resize(width, 300);
            QCoreApplication::processEvents();
            const QStringList cut = cutReasons(pieces, body);
            QVERIFY2(cut.isEmpty(), qPrintable(QString::number(width) + QStringLiteral(": ") +
                                               cut.join(QStringLiteral("; "))));
            for (const bool dark : {false, true}) {
                Tokens::forceAppearance(&body, dark);
                QCoreApplication::processEvents();
                QVERIFY(saveGrab(*bar, QStringLiteral("request-bar-%1-%2.png")
                                           .arg(width)
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
        body.resize(500, 300);
        auto* insert = body.findChild<QPushButton*>(QStringLiteral("insertRequest"));
        QVERIFY(insert);
        insert->click();
        QCOMPARE(agent->pending(), QStringLiteral("please look"));
        QCOMPARE(body.requestText(), held);
        auto pasted = [&] {
            QStringList texts;
            for (const QJsonObject& entry : stubLog(repo.path(), id))
                if (entry.contains(QStringLiteral("paste")))
                    texts << entry.value(QStringLiteral("paste")).toString();
            return texts;
        };
        QVERIFY(pasted().isEmpty());

        stubCommand(repo.path(), id, "paste-on");
        QVERIFY(waitFor([&] { return agent->takesPastes(); }));
        QCOMPARE(body.requestText(), QStringLiteral("A request is waiting until Claude Code finishes."));
        body.findChild<QPushButton*>(QStringLiteral("insertRequest"))->click();
        QCOMPARE(agent->pending(), std::nullopt);
        QVERIFY(waitFor([&] { return pasted() == QStringList{QStringLiteral("please look")}; }));
        agent->stop();
        settle(*model);
    }

    // Codex at its prompt by its state, with bracketed paste off for the moment: the notice of a sent
    // request says what the tab says, not that Codex is working.
    void theNoticeOfAHeldRequestAgreesWithTheTab() {
        PastelessStub stub(watchers, SessionKind::codex);
        QVERIFY(stub.started());
        const TempRepo& repo = stub.repo;
        const auto& model = stub.model;
        const auto& agent = stub.agent;
        const QString& id = stub.id;
        // The end of a turn puts Codex at its prompt.
        stubCommand(repo.path(), id, "notify");
        QVERIFY(waitFor([&] { return agent->state() == AgentState::idle; }));
        const SessionTab tab(agent, QUuid::createUuid(), std::nullopt, 1, true, {});
        QVERIFY(tab.helpText().endsWith(QStringLiteral("Waiting for you")));

        ReviewOperations::of(*model).sendRequest(QStringLiteral("please look"));
        QCOMPARE(
            OperationStatus::of(*model).notice(),
            QStringLiteral("Codex does not take pasted text right now. The request goes in when it does."));
        QCOMPARE(agent->pending(), QStringLiteral("please look"));
        QVERIFY(tab.helpText().endsWith(QStringLiteral("Waiting for you")));

        stubCommand(repo.path(), id, "paste-on");
        QVERIFY(waitFor([&] { return agent->pending() == std::nullopt; }));
        agent->stop();
        settle(*model);
    }

    // A request no agent took outlives the quit with its session and its notes: it is held again, with
    // its banner, when the session starts after the next launch, and its Drop returns the notes to Open.
    void aHeldRequestOutlivesTheQuitAndItsDropReopensItsNotes() {
        PastelessStub stub(watchers, SessionKind::claude);
        QVERIFY(stub.started());
        const QString root = stub.repo.path();
        ReviewState::of(*stub.model)
            .setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1, QStringLiteral("a"),
                                    QString(), QStringLiteral("look here")});
        ReviewOperations::of(*stub.model).saveDraftNote();
        const QUuid note = ReviewState::of(*stub.model).record().notes.constLast().id;
        ReviewOperations::of(*stub.model).sendOpenNotes();
        const std::optional<QString> held = stub.agent->pending();
        QVERIFY(held);
        QCOMPARE(stub.agent->pendingNotes(), QList<QUuid>{note});
        QCOMPARE(ReviewState::of(*stub.model).record().notes.constLast().status,
                 ReviewNote::Status::requested);

        // The quit stops the session; the model and its store go.
        const QUuid session = stub.agent->id();
        stub.agent->stop();
        QVERIFY(waitFor([&] { return !stub.agent->runState().isRunning(); }));
        settle(*stub.model);
        stub.agent.reset();
        stub.model.reset();
        // The next launch reads the settings file as it was left.
        QVERIFY(testing::settle());
        Preferences reread(Preferences::shared().fileName());
        QVERIFY(testing::settle(reread));
        const std::optional<QList<SavedSession>> saved = SavedSession::decodeList(reread.savedSessions(root));
        QVERIFY(saved && saved->size() == 1);
        QCOMPARE(saved->first().id, session);
        QCOMPARE(saved->first().pending, held);
        QCOMPARE(saved->first().pendingNotes, QList<QUuid>{note});

        auto model = makeViewModel(root, watchers);
        run(model.start());
        SessionStore& store = SessionStore::of(*model);
        const std::shared_ptr<TerminalSession> restored = store.session(session);
        QVERIFY(restored);
        QCOMPARE(restored->pending(), held);
        QCOMPARE(ReviewState::of(*model).record().notes.constLast().status, ReviewNote::Status::requested);
        SessionBody body(*model, store, restored, true, false, {});
        body.resize(500, 300);
        body.show();
        QVERIFY(!body.findChild<QWidget*>(QStringLiteral("requestBar")));
        // The stub obeys the commands file from its start: it comes up without bracketed paste again.
        restored->start(true);
        QVERIFY(waitFor([&] { return body.findChild<QWidget*>(QStringLiteral("requestBar")) != nullptr; }));
        QCOMPARE(body.requestText(),
                 QStringLiteral("A request is waiting: Claude Code does not take pasted text right now."));
        body.findChild<QPushButton*>(QStringLiteral("dropRequest"))->click();
        QCOMPARE(restored->pending(), std::nullopt);
        QCOMPARE(ReviewState::of(*model).record().notes.constLast().status, ReviewNote::Status::open);
        QVERIFY(waitFor([&] { return !body.findChild<QWidget*>(QStringLiteral("requestBar")); }));
        restored->stop();
        settle(*model);
    }
};

CORVASK_SESSIONS_TEST_MAIN(RequestBarTest)
#include "test_request_bar.moc"
