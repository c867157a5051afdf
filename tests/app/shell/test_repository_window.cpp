#include "app/model/front_repository.h"
#include "app/model/repository_registry.h"
#include "app/shell/repository_window.h"
#include "app/shell/tokens.h"
#include "app/shell/welcome_view.h"
#include "shell_fakes.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include <QApplication>
#include <QDir>
#include <QSplitter>

using namespace corvask;
using namespace corvask::testing;

class RepositoryWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;

  private Q_SLOTS:
    void init() { shell = std::make_unique<FakeShell>(); }
    void cleanup() { shell.reset(); }

    void opensAtItsDefaultSizeWithTheSessionsAlone() {
        TempRepo repo;
        RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                shell->app.get());
        QCOMPARE(window.size(), RepositoryWindow::defaultSize);
        QCOMPARE(window.windowTitle(), QFileInfo(repo.path()).fileName());
        QCOMPARE(window.splitter()->count(), 4);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.shownColumns(), (RepositoryWindowLayout::Columns{true, false, false, false}));
        QVERIFY(!window.bisectBar()->isVisible());
    }

    void grabsLightAndDark() {
        TempRepo repo;
        for (const bool dark : {false, true}) {
            {
                RepositoryWindow window(repo.path(), RepositoryRegistry::shared().model(repo.path()),
                                        shell->app.get());
                Tokens::forceAppearance(&window, dark);
                window.show();
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
                QDir().mkpath(folder);
                QVERIFY(window.grab().save(folder + (dark ? QStringLiteral("/repository-window-dark.png")
                                                          : QStringLiteral("/repository-window-light.png"))));
            }
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(RepositoryWindowTest)
#include "test_repository_window.moc"
