#include "app/model/model_fixture.h"
#include "app/sessions/session_body.h"
#include "app/sessions/session_store.h"
#include "app/sessions/terminal_session.h"
#include "app/ui/tokens.h"
#include "kit/json/uuid_text.h"
#include "support/artefacts.h"
#include "support/session_helpers.h"
#include "support/whole_text.h"

#include <QLabel>
#include <QPushButton>

using namespace corvask;
using namespace corvask::testing;

QString workDir;

// The bar over a session's terminal while a request waits, over a stub Claude Code.
class RequestBarTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    // With bracketed paste off even Insert now holds the request: the bar says so, and types it once
    // the agent takes pastes again.
    void insertNowSaysWhyItHoldsWithoutBracketedPaste() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral(".git/info/exclude"), "*.log\n*.commands\n");
        auto model = makeModel(repo.path(), watchers);
        run(model->start());
        SessionStore& store = SessionStore::of(*model);
        const auto agent = store.open(SessionKind::claude, repo.path(), true);
        const QString id = UuidText::format(agent->id());
        QVERIFY(waitFor([&] { return !stubLog(repo.path(), id).isEmpty(); }));
        // The stub turns bracketed paste on as it starts: until that has been parsed, the mode is off
        // already, and the wait below would not wait for the stub's turning it off.
        QVERIFY(waitFor([&] { return agent->takesPastes(); }));
        stubCommand(repo.path(), id, "paste-off");
        QVERIFY(waitFor([&] { return !agent->takesPastes(); }));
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
};

CORVASK_SESSIONS_TEST_MAIN(RequestBarTest)
#include "test_request_bar.moc"
