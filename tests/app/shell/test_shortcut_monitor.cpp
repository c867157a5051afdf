#include "app/model/front_repository.h"
#include "app/model/repository_fixture.h"
#include "app/model/window_presentation.h"
#include "app/sessions/agent_terminal_view.h"
#include "app/sessions/session_store.h"
#include "app/shell/launch_settings_view.h"
#include "app/shell/settings_view.h"
#include "app/shell/shortcut_monitor.h"
#include "app/shell/shortcuts_view.h"
#include "app/shell/switcher_hot_key_row.h"
#include "app/shell/welcome_view.h"
#include "app/terminal/terminal_emulator.h"
#include "app/terminal/terminal_look.h"
#include "support/model_reads.h"
#include "support/widgets_test_main.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

using namespace corvask;
using namespace corvask::testing;

namespace {

// A repository window as the monitor sees it: the front model's active window, with a field that has
// focus, a menu action on a chord of the table, and an agent terminal.
struct Window {
    QWidget widget;
    QLineEdit* field = new QLineEdit(&widget);
    AgentTerminalView* terminal;
    QAction* menuAction = new QAction(&widget);
    int menuTriggers = 0;

    explicit Window(RepositoryModel* model) {
        auto* emulator = new TerminalEmulator;
        terminal = new AgentTerminalView(emulator, nullptr, &widget);
        emulator->setParent(terminal);
        auto* column = new QVBoxLayout(&widget);
        column->addWidget(field);
        column->addWidget(terminal);
        menuAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
        widget.addAction(menuAction);
        QObject::connect(menuAction, &QAction::triggered, [this] { ++menuTriggers; });
        widget.resize(600, 400);
        widget.show();
        QApplication::setActiveWindow(&widget);
        field->setFocus();
        FrontRepository::shared().setModel(model);
    }
    ~Window() { FrontRepository::shared().setModel(nullptr); }
};

// What the accessibility bridge does with key presses while a screen reader listens: it takes each
// one as it comes from the window system and posts a copy, without its time, once the reader has
// passed on it. Installed after the monitor, it sees the keys first, as the bridge does.
struct HeldKeys : QObject {
    HeldKeys() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !event->spontaneous()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        QCoreApplication::postEvent(watched, new QKeyEvent(key->type(), key->key(), key->modifiers(),
                                                           key->nativeScanCode(), key->nativeVirtualKey(),
                                                           key->nativeModifiers(), key->text(),
                                                           key->isAutoRepeat(), key->count()));
        return true;
    }
};

} // namespace

class ShortcutMonitorTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() { ShortcutMonitor::shared().install(); }
    void cleanup() {
        ShortcutMonitor::shared().capsLock = [](const QKeyEvent&) { return false; };
    }

    // The chords of the table against a real model: each acts only when its condition holds, and a
    // key it takes never reaches a menu action with the same chord.
    void chordsActOnTheFrontModel() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Window window(model.model());
        SessionStore& store = SessionStore::of(*model);
        const QString worktree = testing::selectedWorktree(*model);

        const bool reviewing = testing::isReviewing(*model);
        QTest::keyClick(window.field, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(testing::isReviewing(*model), !reviewing);
        QCOMPARE(window.menuTriggers, 0);

        // Caps Lock fails every row, so the menu gets the key.
        ShortcutMonitor::shared().capsLock = [](const QKeyEvent&) { return true; };
        QTest::keyClick(window.field, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(testing::isReviewing(*model), !reviewing);
        QCOMPARE(window.menuTriggers, 1);
        cleanup();

        // Shifted brackets and digits match by their unshifted key.
        QTest::keyClick(window.field, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(WindowPresentation::of(*model)->showsPalette());
        WindowPresentation::of(*model)->setShowsPalette(false);

        // Session chords pass on without sessions; with three tabs Alt+9 picks the last, Alt+5 nothing.
        QTest::keyClick(window.field, Qt::Key_9, Qt::AltModifier);
        QVERIFY(!store.activeSession(worktree));
        QList<SessionStore::SessionPointer> opened;
        for (int tab = 0; tab < 3; ++tab)
            opened << store.open(SessionKind::shell, worktree, false);
        QTest::keyClick(window.field, Qt::Key_1, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), opened[0]);
        QTest::keyClick(window.field, Qt::Key_9, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), opened[2]);
        QTest::keyClick(window.field, Qt::Key_5, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), opened[2]);
        QTest::keyClick(window.field, Qt::Key_BraceLeft,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(store.activeSession(worktree), opened[1]);

        // One pane: zoom does nothing, keypad Enter is never the Return of a chord.
        QTest::keyClick(window.field, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(store.currentTab(worktree)->tree.ids().size(), 2);

        // Alt+arrows go to the pane in that direction, but not from a sheet over the window, whose
        // lists move their rows on them.
        const SessionStore::SessionPointer right = store.activeSession(worktree);
        QTest::keyClick(window.field, Qt::Key_Left, Qt::AltModifier);
        const SessionStore::SessionPointer left = store.activeSession(worktree);
        QVERIFY(left && left != right);
        {
            QDialog sheet(&window.widget);
            sheet.setWindowModality(Qt::WindowModal);
            auto* list = new QLineEdit(&sheet);
            sheet.show();
            QApplication::setActiveWindow(&sheet);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Right, Qt::AltModifier);
            QCOMPARE(store.activeSession(worktree), left);
        }
        QApplication::setActiveWindow(&window.widget);
        window.field->setFocus();
        QTest::keyClick(window.field, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(store.activeSession(worktree), right);
        QTest::keyClick(window.field, Qt::Key_Enter,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier);
        QVERIFY(!store.currentTab(worktree)->zoomed);
        QTest::keyClick(window.field, Qt::Key_Return,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        QVERIFY(store.currentTab(worktree)->zoomed);

        // No changes: the file chords pass on to the field.
        QVERIFY(!ShortcutMonitor::shared().dispatchShortcut(
            window.field,
            QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier)));

        // While the hot-key row records, nothing is taken.
        SettingsView settings;
        ShortcutMonitor::shared().watchSettings(&settings);
        settings.launchTab()->hotKeyRow()->startRecording();
        QVERIFY(settings.isRecordingHotKey());
        QTest::keyClick(window.field, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(testing::isReviewing(*model), !reviewing);
        settings.launchTab()->hotKeyRow()->stopRecording();

        for (const auto& session : store.sessions())
            store.close(session);
        settle(*model);
    }

    // With the keys held back and posted again, a chord still acts once per press, however many
    // presses wait, and other keys still reach the field once.
    void chordsActOnceWhileAScreenReaderHoldsTheKeys() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Window window(model.model());
        window.widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window.widget));
        QWindow* handle = window.widget.windowHandle();
        HeldKeys held;

        // Through the window, as the window system's presses come, with their times.
        const bool reviewing = testing::isReviewing(*model);
        QTest::keyClick(handle, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::processEvents();
        QCOMPARE(testing::isReviewing(*model), !reviewing);
        for (int press = 0; press < 3; ++press)
            QTest::keyClick(handle, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCoreApplication::processEvents();
        QCOMPARE(testing::isReviewing(*model), reviewing);
        QCOMPARE(window.menuTriggers, 0);
        QTest::keyClick(handle, Qt::Key_A, Qt::NoModifier);
        QTest::keyClick(handle, Qt::Key_B, Qt::NoModifier);
        QCoreApplication::processEvents();
        QCOMPARE(window.field->text(), QStringLiteral("ab"));
        settle(*model);
    }

    // Keys bound for an agent terminal are counted once, interrupt keys reported, and the terminal
    // still receives them; Ctrl+= steps the terminal font from the size shown.
    void terminalKeys() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        Window window(model.model());
        int interrupts = 0;
        window.terminal->onInterruptKey = [&interrupts] { ++interrupts; };
        window.terminal->setFocus();

        QTest::keyClicks(window.terminal, "abc");
        QCOMPARE(window.terminal->draft().length, 3);
        // A chord the monitor takes is still counted (and leaves the count as it is).
        QTest::keyClick(window.terminal, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(window.terminal->draft().length, 3);
        QTest::keyClick(window.terminal, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(window.terminal->draft().length, 0);

        QTest::keyClick(window.terminal, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(window.terminal, Qt::Key_Escape, Qt::ShiftModifier);
        QCOMPARE(interrupts, 2);
        QTest::keyClick(window.terminal, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(interrupts, 2);

        TerminalLook& look = TerminalLook::shared();
        look.setSizeDelta(TerminalLook::maximumSize + 4 - look.baseSize());
        QTest::keyClick(window.terminal, Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(look.baseSize() + look.sizeDelta(), TerminalLook::maximumSize + 1);
        look.setSizeDelta(0);
        settle(*model);
    }

    // Ctrl+Shift+W closes the front repository's session while it has one, else the window it is
    // pressed in, whichever window that is.
    void theCloseChordClosesTheSessionElseTheWindow() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        ViewModel model = makeViewModel(repo.path(), watchers);
        run(model.start());
        SessionStore& store = SessionStore::of(*model);
        {
            Window window(model.model());
            store.open(SessionKind::shell, testing::selectedWorktree(*model), false);
            QTest::keyClick(window.field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(store.sessions().isEmpty());
            QVERIFY(window.widget.isVisible());
            QTest::keyClick(window.field, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(!window.widget.isVisible());
        }

        const std::pair<const char*, std::function<QWidget*()>> windows[] = {
            {"welcome",
             [] {
                 auto* welcome = new WelcomeView(nullptr);
                 welcome->setAttribute(Qt::WA_DeleteOnClose);
                 welcome->show();
                 return welcome;
             }},
            {"settings", [] { return SettingsView::showShared(); }},
            {"keyboard shortcuts", [] { return ShortcutsView::showWindow(); }},
        };
        for (const auto& [name, open] : windows) {
            QPointer<QWidget> shown = open();
            QApplication::setActiveWindow(shown);
            QVERIFY2(QTest::qWaitForWindowActive(shown), name);
            QWidget* receiver = shown->focusWidget() ? shown->focusWidget() : shown.data();
            QTest::keyClick(receiver, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY2(!shown || !shown->isVisible(), name);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        settle(*model);
    }

    // Escape closes the Settings window unless a modifier is held.
    void escapeClosesSettings() {
        SettingsView settings;
        auto* field = new QLineEdit(&settings);
        QWidget other;
        auto* otherField = new QLineEdit(&other);
        other.show();
        QApplication::setActiveWindow(&other);
        otherField->setFocus();
        // Only the window the monitor was given is the settings window.
        QTest::keyClick(otherField, Qt::Key_Escape);
        QVERIFY(other.isVisible());
        ShortcutMonitor::shared().watchSettings(&settings);
        settings.show();
        QApplication::setActiveWindow(&settings);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Escape, Qt::ShiftModifier);
        QVERIFY(settings.isVisible());
        ShortcutMonitor::shared().capsLock = [](const QKeyEvent&) { return true; };
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(settings.isVisible());
        cleanup();
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!settings.isVisible());
    }
};

CORVASK_WIDGETS_TEST_MAIN(ShortcutMonitorTest)
#include "test_shortcut_monitor.moc"
