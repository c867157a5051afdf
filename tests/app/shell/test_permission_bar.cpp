#include "app/model/model_fixture.h"
#include "app/shell/permission_bar.h"
#include "app/ui/tokens.h"
#include "hooks_scope.h"
#include "support/widgets_test_main.h"

#include <QDir>

using namespace corvask;
using namespace corvask::testing;

class PermissionBarTest : public QObject {
    Q_OBJECT

    RecordingWatchers watchers;

  private Q_SLOTS:
    void showsOnlyWhileReviewHidesTheTerminalAndAnAgentWaits_data() {
        QTest::addColumn<bool>("reviewing");
        QTest::addColumn<bool>("hidesTerminal");
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("shown");
        QTest::newRow("all three") << true << true << true << true;
        QTest::newRow("terminal shows the prompt itself") << true << false << true << false;
        QTest::newRow("no agent waits") << true << true << false << false;
        QTest::newRow("review closed") << false << false << true << false;
    }
    void showsOnlyWhileReviewHidesTheTerminalAndAnAgentWaits() {
        QFETCH(bool, reviewing);
        QFETCH(bool, hidesTerminal);
        QFETCH(bool, waiting);
        QFETCH(bool, shown);
        HooksScope scope;
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        const AwaitingSession session{QUuid::createUuid(), QStringLiteral("claude")};
        WindowHooks::shared().sessionAwaitingPermission =
            [&](RepositoryModel*) -> std::optional<AwaitingSession> {
            if (waiting) return session;
            return std::nullopt;
        };
        PermissionBar bar(model.get());
        model->setIsReviewing(reviewing);
        model->setHidesTerminal(hidesTerminal);
        QCOMPARE(!bar.isHidden(), shown);
        QCOMPARE(bar.session().has_value(), shown);
    }

    void namesTheAgent_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("claude") << QStringLiteral("claude") << QStringLiteral("Claude Code needs permission");
        QTest::newRow("codex") << QStringLiteral("codex") << QStringLiteral("Codex needs permission");
        QTest::newRow("shell") << QStringLiteral("shell") << QStringLiteral("Shell needs permission");
    }
    void namesTheAgent() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        HooksScope scope;
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        WindowHooks::shared().sessionAwaitingPermission = [kind](RepositoryModel*) {
            return std::optional(AwaitingSession{QUuid::createUuid(), kind});
        };
        model->setIsReviewing(true);
        model->setHidesTerminal(true);
        PermissionBar bar(model.get());
        QCOMPARE(bar.text(), text);
    }

    void aClickAnywhereShowsTheSessionInItsWorktree() {
        HooksScope scope;
        Linked linked;
        auto model = makeModel(linked.repo.path(), watchers);
        run(model->start());
        const AwaitingSession session{QUuid::createUuid(), QStringLiteral("codex")};
        bool waits = true;
        WindowHooks& hooks = WindowHooks::shared();
        hooks.sessionAwaitingPermission = [&](RepositoryModel*) -> std::optional<AwaitingSession> {
            if (waits) return session;
            return std::nullopt;
        };
        // The router: the session's worktree, its tab, and the terminal back.
        QList<QUuid> shownSessions;
        hooks.showSession = [&](QUuid id) -> QCoro::Task<> {
            shownSessions.append(id);
            model->setHidesTerminal(false);
            return model->selectWorktree(linked.linked);
        };
        model->setIsReviewing(true);
        model->setHidesTerminal(true);
        QWidget column;
        column.resize(600, 40);
        auto* bar = new PermissionBar(model.get(), &column);
        bar->setGeometry(0, 0, 600, bar->sizeHint().height());
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));
        QVERIFY(bar->isVisible());
        // The empty middle of the bar, between the texts.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2 + 40, bar->height() / 2));
        QCOMPARE(shownSessions, QList<QUuid>{session.id});
        QTRY_COMPARE_WITH_TIMEOUT(model->selectedPath(), linked.linked, 20000);
        QVERIFY(!bar->isVisible());
        settle(*model);
    }

    void grabsInLightAndDark() {
        HooksScope scope;
        TempRepo repo;
        auto model = makeModel(repo.path(), watchers);
        WindowHooks::shared().sessionAwaitingPermission = [](RepositoryModel*) {
            return std::optional(AwaitingSession{QUuid::createUuid(), QStringLiteral("claude")});
        };
        model->setIsReviewing(true);
        model->setHidesTerminal(true);
        const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
        QDir().mkpath(folder);
        for (const bool dark : {false, true}) {
            QWidget column;
            Tokens::forceAppearance(&column, dark);
            auto* bar = new PermissionBar(model.get(), &column);
            column.resize(560, bar->sizeHint().height());
            bar->resize(column.size());
            column.show();
            QVERIFY(QTest::qWaitForWindowExposed(&column));
            QVERIFY(column.grab().save(folder +
                                       QStringLiteral("/permission-bar-%1.png")
                                           .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(PermissionBarTest)
#include "test_permission_bar.moc"
