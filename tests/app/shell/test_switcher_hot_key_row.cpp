/*
 * Tests the settings row that records the switcher's global hot key, with a fake in place of the
 * desktop. A key press goes into handleKey(), the row offers the chord to the backend, and the
 * answer decides whether the new combo is kept and stored or the old one is registered again. The
 * tests compare the row's combo, the desktop's last request and the stored setting, which have to
 * agree once recording ends. Settings outlive a test, so init() resets the hot key before each
 * one.
 */
#include "app/model/preferences.h"
#include "app/shell/launch_settings_view.h"
#include "app/shell/switcher_hot_key_row.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QTest>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Stands in for the desktop: takes any chord but the ones it is told are held elsewhere.
struct FakeDesktop {
    // The requests in order, refused ones included; an empty optional is a request to release the
    // key.
    QList<std::optional<KeyCombo>> registered;
    QList<KeyCombo> taken;
    bool supported = true;
    GlobalHotKey::Failure last = GlobalHotKey::Failure::none;

    // Both functions capture this, so a test may change taken or supported after setBackend() and
    // the next request obeys it. The object has to stay in place for as long as the backend is
    // used.
    SwitcherHotKeyRow::Backend backend() {
        return {[this](const std::optional<KeyCombo>& combo) {
                    registered << combo;
                    last = GlobalHotKey::Failure::none;
                    // A release succeeds even on a desktop without hot keys, so it is answered
                    // before the two checks.
                    if (!combo) return true;
                    if (!supported)
                        last = GlobalHotKey::Failure::unsupported;
                    else if (taken.contains(*combo))
                        last = GlobalHotKey::Failure::taken;
                    return last == GlobalHotKey::Failure::none;
                },
                [this] { return last; }};
    }
    // Gives the last request, whether or not it was granted. It is empty both after a release and
    // when nothing was requested yet.
    std::optional<KeyCombo> active() const { return registered.isEmpty() ? std::nullopt : registered.last(); }
};

// Reads the raw setting instead of a parsed combo, so that a test can see whether a value was
// written or left alone.
QVariant stored() {
    return testing::storedSetting(QStringLiteral("switcherHotKey"));
}

// Hands the event straight to the row, so no window or focus is needed. A failed QVERIFY marks the
// test as failed but returns only from this helper, and the calling test runs on.
void press(SwitcherHotKeyRow& row, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QVERIFY(row.handleKey(event));
}

// Ctrl is held as KeyCombo::command, and the label stays the plain letter although Shift is part
// of the chord.
const KeyCombo ctrlShiftK{40, KeyCombo::command | KeyCombo::shift, QStringLiteral("K")};

} // namespace

class SwitcherHotKeyRowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() { QVERIFY(testing::writeSetting(QStringLiteral("switcherHotKey"), QVariant())); }

    void recordsAChordWithCtrlAltOrSuper() {
        SwitcherHotKeyRow row;
        FakeDesktop desktop;
        row.setBackend(desktop.backend());
        QCOMPARE(row.combo(), KeyCombo::defaultCombo());
        // This button offers the default combo, so it is hidden while that is the combo in use.
        QVERIFY(row.useButton()->isHidden());

        row.startRecording();
        QVERIFY(row.recording());
        QCOMPARE(desktop.active(), std::nullopt); // released while recording
        QCOMPARE(row.recorder()->text(), QStringLiteral("Press keys…"));
        QVERIFY(!row.recorder()->isEnabled());
        QVERIFY(row.caption().startsWith(QStringLiteral("Hold Ctrl, Alt or Super with a key.")));

        // A and Shift+A both type a letter, so neither may become a global key, and recording goes
        // on after each. The explicit casts give both pairs one type, without which the braced
        // list could not be deduced.
        for (const auto& [key, modifiers] :
             {std::pair{int(Qt::Key_A), Qt::KeyboardModifiers()},
              std::pair{int(Qt::Key_A), Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            press(row, key, modifiers);
            QVERIFY(row.recording());
            QCOMPARE(row.warning(), std::optional(QStringLiteral(
                                        "Hold Ctrl, Alt or Super with the key, so typing is not taken.")));
        }
        const std::optional<QString> before = row.warning();
        press(row, Qt::Key_Control, Qt::ControlModifier); // a modifier alone changes nothing
        QVERIFY(row.recording());
        QCOMPARE(row.warning(), before);

        press(row, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!row.recording());
        QCOMPARE(row.combo(), ctrlShiftK);
        // Comparing with the named flags alone would not notice if their values changed, so the
        // number for Ctrl with Shift is pinned too.
        QCOMPARE(row.combo()->modifiers, quint64(0x120000));
        QCOMPARE(desktop.active(), ctrlShiftK);
        QCOMPARE(row.warning(), std::nullopt);
        QCOMPARE(GlobalHotKey::load(), ctrlShiftK);
        QCOMPARE(row.recorder()->text(), ctrlShiftK.display());
        QVERIFY(!row.clearButton()->isHidden());
        QVERIFY(!row.useButton()->isHidden());
        QCOMPARE(row.useButton()->text(), QStringLiteral("Use ") + KeyCombo::defaultCombo().display());
    }

    // The chord that is the hot key now can be recorded again: it was released for recording.
    void escapeRestoresAndTheCurrentChordRecords() {
        SwitcherHotKeyRow row;
        FakeDesktop desktop;
        row.setBackend(desktop.backend());
        row.startRecording();
        press(row, Qt::Key_A);
        // Escape without a modifier cancels. The refused A before it leaves a warning behind,
        // which lets the test see that cancelling does not wipe it.
        press(row, Qt::Key_Escape);
        QVERIFY(!row.recording());
        QCOMPARE(desktop.active(), KeyCombo::defaultCombo());
        QVERIFY(row.warning()); // a warning shown before stays
        QCOMPARE(row.combo(), KeyCombo::defaultCombo());

        row.startRecording();
        press(row, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        QCOMPARE(row.combo(), KeyCombo::defaultCombo());
        QCOMPARE(desktop.active(), KeyCombo::defaultCombo());
        // The combo reads as the default whether or not one is stored, so only the raw setting
        // shows that recording the default wrote a value.
        QVERIFY(stored().toByteArray().contains("1835008")); // stored as JSON, not removed

        row.startRecording();
        // With Ctrl held, Escape is a chord like any other and is recorded; only the bare key
        // cancels.
        press(row, Qt::Key_Escape, Qt::ControlModifier);
        QCOMPARE(row.combo(), (KeyCombo{53, KeyCombo::command, QStringLiteral("⎋")}));
        row.startRecording();
        press(row, Qt::Key_Space, Qt::AltModifier);
        QCOMPARE(row.combo(), (KeyCombo{49, KeyCombo::option, QStringLiteral("Space")}));
    }

    void clearAndUse() {
        SwitcherHotKeyRow row;
        FakeDesktop desktop;
        row.setBackend(desktop.backend());
        row.clearButton()->click();
        QCOMPARE(row.combo(), std::nullopt);
        QCOMPARE(desktop.active(), std::nullopt);
        QCOMPARE(stored().toByteArray(), QByteArray(""));
        QCOMPARE(row.recorder()->text(), QStringLiteral("None"));
        QCOMPARE(row.caption(),
                 QStringLiteral("No hotkey. The switcher opens only from here once you record one."));
        // With no combo there is nothing to clear, while the default can still be offered.
        QVERIFY(row.clearButton()->isHidden());
        QVERIFY(!row.useButton()->isHidden());

        row.useButton()->click();
        QCOMPARE(row.combo(), KeyCombo::defaultCombo());
        QCOMPARE(GlobalHotKey::load(), KeyCombo::defaultCombo());
        QVERIFY(!stored().toByteArray().isEmpty());
        QVERIFY(row.useButton()->isHidden());
        QCOMPARE(row.caption(),
                 QStringLiteral("Opens the switcher from any app, listing agents that need you first."));
    }

    void aRefusalKeepsTheComboAndTheStoredValue() {
        // Saved before the row is built, so that the row starts from Alt+F5 and a fall back to the
        // default would show as a failure.
        GlobalHotKey::save(KeyCombo{96, KeyCombo::option, QStringLiteral("F5")});
        SwitcherHotKeyRow row;
        FakeDesktop desktop;
        desktop.taken = {ctrlShiftK};
        row.setBackend(desktop.backend());
        const QVariant before = stored();
        row.startRecording();
        press(row, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(row.combo(), (KeyCombo{96, KeyCombo::option, QStringLiteral("F5")}));
        QCOMPARE(stored(), before);
        // The refused Ctrl+Shift+K was a request as well, so this can hold only if the row
        // registered Alt+F5 again after it.
        QCOMPARE(desktop.active(), row.combo()); // the stored key works again
        QCOMPARE(row.warning(),
                 std::optional(ctrlShiftK.display() + " is taken by another app. Try another."));

        // The default is not in taken, so this refusal comes from supported alone and has to
        // produce the other warning.
        desktop.supported = false;
        row.useButton()->click();
        QCOMPARE(row.warning(),
                 std::optional(QStringLiteral("This desktop keeps global hotkeys to itself. Bind "
                                              "corvask --toggle-switcher in its keyboard settings.")));
        QCOMPARE(stored(), before);
    }

    // The settings window closing (or the tab changing) ends recording with the old key back.
    void hidingWhileRecordingRestoresTheKey() {
        LaunchSettingsView view;
        auto* row = view.findChild<SwitcherHotKeyRow*>();
        QVERIFY(row);
        // The fake goes in before recording starts, so that the requests checked below are made to
        // it.
        FakeDesktop desktop;
        row->setBackend(desktop.backend());
        view.show();
        row->startRecording();
        view.hide();
        QVERIFY(!row->recording());
        QCOMPARE(desktop.active(), KeyCombo::defaultCombo());

        // Application-wide: a key sent to any widget reaches the recording row first.
        view.show();
        row->startRecording();
        // The recorder button is disabled while recording, so the chord is taken by the row and
        // not by the button it is sent to.
        QTest::keyClick(row->recorder(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(row->combo(), (KeyCombo{38, KeyCombo::command | KeyCombo::option, QStringLiteral("J")}));

        // Grabbed once the captions are laid out, in a window as tall as they are: a window of its own
        // does not grow with wrapped text, as the settings window's page has room below its rows.
        const auto settle = [&view] {
            // The first wait lets the captions wrap, adjustSize() then fits the window to them,
            // and the second wait lets the new size settle before a grab.
            QTest::qWait(20);
            view.adjustSize();
            QTest::qWait(20);
        };
        settle();
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&view, dark);
            QVERIFY(saveGrab(view, dark ? QStringLiteral("hot-key-row-dark.png")
                                        : QStringLiteral("hot-key-row-light.png")));
        }
        row->startRecording();
        // Recording swaps the caption for another text, so the height has to be fitted again. The
        // loop above ended with the dark appearance forced.
        settle();
        QVERIFY(saveGrab(view, QStringLiteral("hot-key-row-recording.png")));
        // Ends recording by hand, so that the row is not still taking keys when the view is
        // destroyed.
        row->stopRecording();
    }
};

CORVASK_WIDGETS_TEST_MAIN(SwitcherHotKeyRowTest)
#include "test_switcher_hot_key_row.moc"
