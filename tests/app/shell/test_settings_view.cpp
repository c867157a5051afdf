/*
 * Operates the settings window and its General tab through their child widgets and reads the
 * stored preferences back after each change. The tests cover the defaults, writing at once,
 * unknown stored values, the remembered tab, the single shared window with its place and size, and
 * pictures of each tab. Child widgets are found by object name, so renaming one in the views
 * breaks the lookup here. Every test starts without a preferences file and ends with all settings
 * windows closed, since both the file and the shared window would otherwise carry over.
 */
#include "app/model/preferences.h"
#include "app/shell/general_settings_view.h"
#include "app/shell/settings_view.h"
#include "app/ui/tokens.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Yields an invalid QVariant for a key that was never written, which is how
// firstStartShowsTheDefaults() tells a default from a stored value.
QVariant stored(const QString& key) {
    return testing::storedSetting(key);
}

// Counts visible windows only, whether made by showShared() or directly by a test.
QList<SettingsView*> openSettingsWindows() {
    QList<SettingsView*> windows;
    for (QWidget* each : QApplication::topLevelWidgets())
        if (auto* settings = qobject_cast<SettingsView*>(each); settings && settings->isVisible())
            windows << settings;
    return windows;
}

void closeAll() {
    for (SettingsView* each : openSettingsWindows())
        each->close();
    // Deletions asked for with deleteLater() wait for an event loop that the tests don't return to
    // here. Sending them now lets reopensAtTheLastTab() find no shared view right after closing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class SettingsViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void init() {
        // Has to happen before a test builds a view, so that the view starts from the defaults.
        QFile::remove(Preferences::standardFileName());
        // The Launch tab reads the real link; keep it in the test's own home.
        QDir().mkpath(home() + QStringLiteral("/.local/bin"));
    }

    // Runs after a failed test as well, where a check returned early and left its window open.
    void cleanup() { closeAll(); }

    void firstStartShowsTheDefaults() {
        SettingsView view;
        view.show();
        QCOMPARE(view.tabs()->currentWidget()->objectName(), QStringLiteral("generalSettings"));
        QCOMPARE(view.tabs()->tabText(0), QStringLiteral("General"));
        QCOMPARE(view.tabs()->tabText(1), QStringLiteral("Terminal"));
        QCOMPARE(view.tabs()->tabText(2), QStringLiteral("Launch"));
        QCOMPARE(view.tabs()->widget(0)->width(), 520);

        auto* editor = view.findChild<QComboBox*>(QStringLiteral("externalEditor"));
        QCOMPARE(editor->currentText(), QStringLiteral("Default app"));
        QStringList names;
        for (int i = 0; i < editor->count(); ++i)
            names << editor->itemText(i);
        // Only editors that run here: Xcode's "xed" is another program on Linux.
        QCOMPARE(names, (QStringList{"Default app", "Visual Studio Code", "Cursor", "Zed", "Sublime Text"}));
        QVERIFY(!view.findChild<QCheckBox*>(QStringLiteral("splitDiff"))->isChecked());
        QVERIFY(view.findChild<QCheckBox*>(QStringLiteral("notifyAgents"))->isChecked());
        QVERIFY(!view.findChild<QCheckBox*>(QStringLiteral("openReviewOnFinish"))->isChecked());
        auto* collapse = view.findChild<QSpinBox*>(QStringLiteral("collapseLines"));
        // Compares the text shown, not the value, so a group separator as in "1,500" would fail.
        QCOMPARE(collapse->text(), QStringLiteral("1500"));
        auto* addendum = view.findChild<QPlainTextEdit*>(QStringLiteral("requestAddendum"));
        QVERIFY(addendum->toPlainText().isEmpty());
        QCOMPARE(addendum->placeholderText(), QStringLiteral("e.g., Run the tests when you are done."));
        // Nothing is written until the user changes something.
        QVERIFY(!stored(QStringLiteral("collapseLines")).isValid());
    }

    void everyControlWritesAtOnce() {
        GeneralSettingsView view;
        view.show();
        auto* editor = view.findChild<QComboBox*>(QStringLiteral("externalEditor"));
        // Index 3 is Zed in the list checked above, counting "Default app" as 0. Setting the index
        // from code doesn't emit activated(), which Qt keeps for a choice made by the user, so the
        // signal is sent by hand.
        editor->setCurrentIndex(3);
        Q_EMIT editor->activated(3);
        // The stored value is a lower-case identifier, not the name shown in the picker.
        QCOMPARE(stored(QStringLiteral("externalEditor")).toString(), QStringLiteral("zed"));

        // The wrapped text of a toggle toggles it too.
        auto* split = view.findChild<QCheckBox*>(QStringLiteral("splitDiff"));
        split->click();
        QCOMPARE(stored(QStringLiteral("splitDiff")).toBool(), true);
        auto* notifyText =
            view.findChild<QCheckBox*>(QStringLiteral("notifyAgents"))->parentWidget()->findChild<QLabel*>();
        QTest::mouseClick(notifyText, Qt::LeftButton);
        // This toggle starts checked, so one click stores false, while the other two start
        // unchecked and store true.
        QCOMPARE(stored(QStringLiteral("notifyAgents")).toBool(), false);
        view.findChild<QCheckBox*>(QStringLiteral("openReviewOnFinish"))->click();
        QCOMPARE(stored(QStringLiteral("openReviewOnFinish")).toBool(), true);

        auto* collapse = view.findChild<QSpinBox*>(QStringLiteral("collapseLines"));
        QCOMPARE(collapse->minimum(), 200);
        QCOMPARE(collapse->maximum(), 20000);
        QCOMPARE(collapse->singleStep(), 100);
        collapse->stepUp();
        // One step up from the default: 1500 + 100.
        QCOMPARE(stored(QStringLiteral("collapseLines")).toInt(), 1600);
        collapse->setValue(20000);
        collapse->stepUp();
        QCOMPARE(collapse->value(), 20000);
        // Below the minimum, so the spin box raises it to 200; the step down that follows has
        // nowhere to go and 200 stays stored.
        collapse->setValue(100);
        QCOMPARE(collapse->value(), 200);
        collapse->stepDown();
        QCOMPARE(stored(QStringLiteral("collapseLines")).toInt(), 200);

        // Five lines are kept whole; the field grows to four and scrolls.
        auto* addendum = view.findChild<QPlainTextEdit*>(QStringLiteral("requestAddendum"));
        // The height of the empty field is the base for the checks below.
        const int oneLine = addendum->height();
        addendum->setFocus();
        QTest::keyClicks(addendum, QStringLiteral("Run"));
        QCOMPARE(addendum->height(), oneLine);
        QCOMPARE(stored(QStringLiteral("requestAddendum")).toString(), QStringLiteral("Run"));
        const QString five = QStringLiteral("one\ntwo\nthree\nfour\nfive");
        addendum->setPlainText(five);
        QCOMPARE(stored(QStringLiteral("requestAddendum")).toString(), five);
        const int lineSpacing = addendum->fontMetrics().lineSpacing();
        // Five lines show as four: the first is in the base height and three more line spacings
        // are added. Taking the spacing from the field's own font keeps the sum right for any
        // font.
        QCOMPARE(addendum->height(), oneLine + 3 * lineSpacing);
        addendum->setPlainText(QStringLiteral("one\ntwo"));
        // The field shrinks again too: two lines need one spacing above the base.
        QCOMPARE(addendum->height(), oneLine + lineSpacing);

        // A second view, built while the first is still open, has to show what was stored.
        GeneralSettingsView again;
        QCOMPARE(again.findChild<QComboBox*>(QStringLiteral("externalEditor"))->currentText(),
                 QStringLiteral("Zed"));
        QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("collapseLines"))->value(), 200);
        QCOMPARE(again.findChild<QPlainTextEdit*>(QStringLiteral("requestAddendum"))->toPlainText(),
                 QStringLiteral("one\ntwo"));
    }

    void unknownEditorLeavesThePickerEmpty() {
        QVERIFY(testing::writeSetting(QStringLiteral("externalEditor"), QStringLiteral("emacs")));
        GeneralSettingsView view;
        // An index of -1 means no entry is selected; the picker doesn't fall back to "Default
        // app".
        QCOMPARE(view.findChild<QComboBox*>(QStringLiteral("externalEditor"))->currentIndex(), -1);
        // Opening the view must leave a value it doesn't know as it was, not replace it with a
        // default.
        QCOMPARE(stored(QStringLiteral("externalEditor")).toString(), QStringLiteral("emacs"));
    }

    void reopensAtTheLastTab() {
        SettingsView* first = SettingsView::showShared();
        QCOMPARE(first->tabs()->currentIndex(), 0);
        first->tabs()->setCurrentIndex(2);
        // The tab is remembered by name, not by index.
        QCOMPARE(stored(QStringLiteral("settingsTab")).toString(), QStringLiteral("launch"));
        closeAll();
        QVERIFY(!SettingsView::shared());

        SettingsView* second = SettingsView::showShared();
        QCOMPARE(second->tabs()->currentWidget()->objectName(), QStringLiteral("launchSettings"));
        second->tabs()->setCurrentIndex(1);
        QCOMPARE(stored(QStringLiteral("settingsTab")).toString(), QStringLiteral("terminal"));
        // Without closing, the next showShared() would return the open window and never look at
        // the stored tab.
        closeAll();

        QVERIFY(testing::writeSetting(QStringLiteral("settingsTab"), QStringLiteral("colours")));
        // A stored name that matches no tab opens the first one.
        QCOMPARE(SettingsView::showShared()->tabs()->currentIndex(), 0);
    }

    void severalRequestsShowOneWindow() {
        SettingsView* first = SettingsView::showShared();
        SettingsView* second = SettingsView::showShared();
        QCOMPARE(first, second);
        QCOMPARE(openSettingsWindows().size(), 1);
    }

    // Over the window it was asked from, at one size whatever the tab.
    void opensCentredOnItsWindowAtOneSize() {
        QWidget window;
        window.setGeometry(40, 30, 700, 560);
        window.show();
        window.activateWindow();
        // The view is placed over the window it is asked from, so that window must be active
        // before showShared() is called; activation arrives through events.
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        SettingsView* view = SettingsView::showShared();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QPoint offset = view->frameGeometry().center() - window.frameGeometry().center();
        // Allows four pixels either way: an offset of 3,-4 passes, 5,0 fails and is printed.
        QVERIFY2(std::abs(offset.x()) <= 4 && std::abs(offset.y()) <= 4,
                 qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
        const QSize size = view->size();
        // Visits the other tabs, returns to the first and jumps from there to the last, so the
        // size is checked after moves in both directions.
        for (const int tab : {1, 2, 0, 2}) {
            view->tabs()->setCurrentIndex(tab);
            // Delivers pending layout requests first, so a tab that would resize the window has
            // done so before the comparison.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QCOMPARE(view->size(), size);
        }
    }

    void tabsInLightAndDark() {
        const QString artefacts = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
        QDir().mkpath(artefacts);
        const QStringList names = {QStringLiteral("general"), QStringLiteral("terminal"),
                                   QStringLiteral("launch")};
        for (const bool dark : {false, true}) {
            QApplication::setPalette(Tokens::palette(dark));
            for (int tab = 0; tab < names.size(); ++tab) {
                // A new view for each picture, so no state from another tab or appearance shows in
                // it.
                SettingsView view;
                Tokens::forceAppearance(&view, dark);
                view.tabs()->setCurrentIndex(tab);
                view.show();
                // The command's row knows where its link goes once the login environment is there.
                if (auto* tool = view.findChild<QPushButton*>(QStringLiteral("commandLineToolButton"));
                    tool && tool->isVisible())
                    QTRY_VERIFY_WITH_TIMEOUT(tool->isEnabled(), 20000);
                const QImage shot = view.grab().toImage();
                // A pixel near the corner lies on the bare background, so it shows whether the
                // forced appearance reached the window.
                QCOMPARE(shot.pixelColor(2, 2).rgb(), Tokens::color(Color::canvas, dark).rgb());
                // Gives names such as settings-general-light.png, six pictures for three tabs in
                // two appearances.
                const QString path =
                    artefacts + QStringLiteral("/settings-%1-%2.png")
                                    .arg(names[tab], dark ? QStringLiteral("dark") : QStringLiteral("light"));
                QVERIFY(shot.save(path));
            }
        }
    }
};

CORVASK_WIDGETS_TEST_MAIN(SettingsViewTest)
#include "test_settings_view.moc"
