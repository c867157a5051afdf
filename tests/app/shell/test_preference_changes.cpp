#include "app/model/changes_state.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/repository_registry.h"
#include "app/model/review_state.h"
#include "app/model/window_presentation.h"
#include "app/platform/workspace.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/sessions/store_session_access.h"
#include "app/sessions/terminal_session.h"
#include "app/shell/application_menus.h"
#include "app/shell/general_settings_view.h"
#include "app/shell/repository_toolbar.h"
#include "app/shell/repository_window.h"
#include "app/shell/terminal_settings_view.h"
#include "app/terminal/terminal_look.h"
#include "app/ui/toolbar_button.h"
#include "app/views/review/diff_area.h"
#include "shell_fakes.h"
#include "support/model_reads.h"
#include "support/preference_waits.h"
#include "support/temp_repo.h"
#include "support/widgets_test_main.h"

#include "../views/review/fake_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>

using namespace corvask;
using namespace corvask::testing;

namespace {

QByteArray numbered(int count, const QHash<int, QByteArray>& replaced = {}) {
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += replaced.value(i, QByteArray::number(i)) + '\n';
    return text;
}

bool showsSideBySide(const DiffArea& area) {
    for (const DiffArea::Row& row : area.rows())
        if (row.kind == DiffArea::RowKind::splitLine) return true;
    return false;
}

void writeHome(const QString& relative, const QByteArray& bytes) {
    const QString path = home() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A repository whose a.txt is changed, open in a window that reviews it.
struct OpenWindow {
    TempRepo repo;
    RepositoryModel* model;
    std::unique_ptr<RepositoryWindow> window;

    OpenWindow(CorvaskApp* app, const QByteArray& committed, const QByteArray& changed) {
        repo.commitFile(QStringLiteral("a.txt"), committed);
        repo.write(QStringLiteral("a.txt"), changed);
        model = RepositoryRegistry::shared().model(repo.path());
        window = std::make_unique<RepositoryWindow>(repo.path(), model, app);
        window->show();
        ReviewState::of(*model).setIsReviewing(true);
        // The lines, not only the names listed before them.
        const auto read = [this] {
            const ChangesState& changes = ChangesState::of(*model);
            return changes.hasLoaded() && !changes.isLoading() && !changes.changes().isEmpty();
        };
        if (!QTest::qWaitFor(read, 20000)) qFatal("no changes");
    }
    ~OpenWindow() {
        window.reset();
        ReviewState::of(*model).setIsReviewing(false);
    }
};

} // namespace

// A change of a preference, made in the settings, the toolbar or a menu, shows at once in the
// windows already open.
class PreferenceChangesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeShell> shell;
    FakeEditor zed; // before the login environment is first read

  private Q_SLOTS:
    void initTestCase() {
        qputenv("SHELL", "/bin/bash");
        RepositoryRegistry::shared().setSessionsFactory(StoreSessionAccess::factory());
    }
    void init() {
        QVERIFY(testing::settle());
        QFile::remove(Preferences::standardFileName());
        QVERIFY(testing::reload());
        shell = std::make_unique<FakeShell>();
    }
    void cleanup() { shell.reset(); }

    // A toggle: Side by Side from the settings and from the toolbar, line wrapping from the menu.
    void toggles() {
        OpenWindow open(shell->app.get(), numbered(20), numbered(20, {{2, "TWO"}}));
        RepositoryWindow& window = *open.window;
        // Room for side by side: the review column alone, wide.
        window.resize(2400, 900);
        WindowPresentation::of(*open.model)->setHidesTerminal(true);
        QCoreApplication::processEvents();
        window.splitter()->setSizes({0, 0, 290, 2000});
        QCoreApplication::processEvents();
        QVERIFY(window.diff()->width() >= DiffBody::splitWidth);
        QVERIFY(!showsSideBySide(*window.diff()));

        GeneralSettingsView settings;
        settings.show();
        auto* box = settings.findChild<QCheckBox*>(QStringLiteral("splitDiff"));
        box->click();
        QVERIFY(showsSideBySide(*window.diff()));
        QVERIFY(window.toolbar()->splitToggle()->isChecked());

        window.toolbar()->splitToggle()->click();
        QVERIFY(!showsSideBySide(*window.diff()));
        QVERIFY(!box->isChecked());

        // Unwrapped lines scroll sideways on one line each.
        QMenuBar bar;
        ApplicationMenus::build(&bar, &window);
        QMenu* menu = nullptr;
        for (QAction* action : bar.actions())
            if (action->text() == QStringLiteral("&Review")) menu = action->menu();
        QVERIFY(menu);
        QCOMPARE(window.diff()->body(0).kind, DiffBody::Kind::sections);
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Wrap Long Lines")) action->trigger();
        QCOMPARE(window.diff()->body(0).kind, DiffBody::Kind::canvas);
        WindowPresentation::of(*open.model)->setHidesTerminal(false);
    }

    // A number: the collapse threshold from the settings folds and unfolds an open diff.
    void collapseThreshold() {
        OpenWindow open(shell->app.get(), numbered(10), numbered(400));
        DiffArea& diff = *open.window->diff();
        QCOMPARE(diff.body(0).kind, DiffBody::Kind::sections);

        GeneralSettingsView settings;
        auto* lines = settings.findChild<QSpinBox*>(QStringLiteral("collapseLines"));
        lines->setValue(200);
        QCOMPARE(diff.body(0).kind, DiffBody::Kind::largeDiff);

        // Set anywhere else, the settings show it too.
        Preferences::shared().setCollapseLines(1000);
        QCOMPARE(lines->value(), 1000);
        QCOMPARE(diff.body(0).kind, DiffBody::Kind::sections);
    }

    // A choice: the editor picked in the settings is the one the open window opens files in.
    void editorChoice() {
        QList<QUrl> opened;
        Workspace::useOpener([&opened](const QUrl& url) { opened << url; });
        OpenWindow open(shell->app.get(), numbered(3), numbered(3, {{2, "TWO"}}));
        ReviewState::of(*open.model).setFocusedFile(QStringLiteral("a.txt"));
        const QString path = open.repo.file(QStringLiteral("a.txt"));

        GeneralSettingsView settings;
        auto* editor = settings.findChild<QComboBox*>(QStringLiteral("externalEditor"));
        QCOMPARE(editor->currentText(), QStringLiteral("Default app"));
        const int zedIndex = editor->findText(QStringLiteral("Zed"));
        editor->setCurrentIndex(zedIndex);
        Q_EMIT editor->activated(zedIndex);
        zed.forget();
        open.model->openFocusedFileInEditor();
        QCOMPARE(zed.arguments(), path + QStringLiteral(":2"));

        // Chosen anywhere else, the settings show it too.
        Preferences::shared().setExternalEditor(ExternalEditor::system);
        QCOMPARE(editor->currentText(), QStringLiteral("Default app"));
        open.model->openFocusedFileInEditor();
        QTRY_COMPARE_WITH_TIMEOUT(opened, QList<QUrl>{QUrl::fromLocalFile(path)}, 20000);
    }

    // The terminal's look: a source picked in the settings and a size change reach a running shell.
    void terminalLook() {
        writeHome(QStringLiteral(".config/ghostty/config"), "background = #112233\n");
        TerminalLook::shared().setSource({});
        OpenWindow open(shell->app.get(), numbered(3), numbered(3, {{2, "TWO"}}));
        ReviewState::of(*open.model).setIsReviewing(false);
        const std::shared_ptr<TerminalSession> session =
            SessionStore::of(*open.model)
                .open(SessionKind::shell, testing::selectedWorktree(*open.model), true);
        QTRY_VERIFY_WITH_TIMEOUT(session->runState().isRunning() && session->terminalView(), 20000);
        AgentTerminalView* view = session->terminalView();
        QVERIFY(view->colors().background != QColor(0x11, 0x22, 0x33));

        TerminalSettingsView settings(TerminalLook::shared());
        settings.refresh();
        settings.selectOrigin(TerminalSettingsView::Origin::ghostty);
        QTRY_COMPARE(view->colors().background, QColor(0x11, 0x22, 0x33));

        const int size = view->terminalFont().pixelSize();
        Preferences::shared().setTerminalFontSizeDelta(4);
        QTRY_COMPARE(view->terminalFont().pixelSize(), size + 4);
        // A fractional size reaches the view as it is, not rounded.
        Preferences::shared().setTerminalFontSizeDelta(4.5);
        QTRY_COMPARE(view->terminalFontSize(), size + 4.5);

        TerminalLook::shared().setSource({});
        session->stop();
    }
};

CORVASK_WIDGETS_TEST_MAIN(PreferenceChangesTest)
#include "test_preference_changes.moc"
