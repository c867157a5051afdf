/*
 * Exercises TerminalSettingsView together with the TerminalLook it edits, using config files
 * written below the test home as input. A typical test writes its files, builds a look whose loads
 * run inline, puts a view over it and waits for the loaded signal, because the view's lists are
 * read on another thread. Choices then go in through the view's calls and its widgets, found by
 * object name, and are read back from the look; changes to the look are read back from labels and
 * the preview. The home folder and the stored preferences outlive a test, so init clears them
 * before the next.
 */
#include "app/model/preferences.h"
#include "app/shell/terminal_settings_view.h"
#include "app/terminal/terminal_look.h"
#include "app/terminal/terminal_preview.h"
#include "app/ui/tokens.h"
#include "support/artefacts.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>

#include <atomic>

using namespace corvask;
using Kind = TerminalStyleSource::Kind;
using Origin = TerminalSettingsView::Origin;

namespace {

QString homePath(const QString& relative) {
    return testing::home() + QLatin1Char('/') + relative;
}

// Creates the missing parent folders first, then replaces the whole file. A failed QVERIFY leaves
// this helper alone, so the calling test still runs its next line.
void writeHome(const QString& relative, const QByteArray& bytes) {
    const QString path = homePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Builds a property list with two fixed profiles, g1 named Default and g2 named Dark Work; the
// argument decides which of them is the default. It goes into the XML unescaped, so it must hold
// no markup characters.
QByteArray iTermPreferences(const QByteArray& defaultGuid) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>Default Bookmark Guid</key><string>" +
           defaultGuid +
           "</string><key>New Bookmarks</key><array>"
           "<dict><key>Guid</key><string>g1</string><key>Name</key><string>Default</string></dict>"
           "<dict><key>Guid</key><string>g2</string><key>Name</key><string>Dark Work</string></dict>"
           "</array></dict></plist>";
}

// Sets colors 0 to 7 and leaves out 8 to 15. thePreviewFollowsTheAppearance relies on color1:
// #a54242 here is the "ANSI 1: #A54242" of its tool tip.
const QByteArray kittyConfig = "font_size 13\nbackground #1d1f21\nforeground #c5c8c6\ncolor0 #282a2e\n"
                               "color1 #a54242\ncolor2 #8c9440\ncolor3 #de935f\ncolor4 #5f819d\n"
                               "color5 #85678f\ncolor6 #5e8d87\ncolor7 #707880\n";

// Keeps the order of the list, so a comparison checks the sequence of origins as well as which
// ones are there.
QStringList titles(const QList<Origin>& origins) {
    QStringList list;
    for (Origin each : origins)
        list << TerminalSettingsView::title(each);
    return list;
}

// Separators stay in the list as "-", so a position here is also the position in menu->actions().
QStringList menuTexts(const QMenu* menu) {
    QStringList texts;
    for (const QAction* each : menu->actions())
        texts << (each->isSeparator() ? QStringLiteral("-") : each->text());
    return texts;
}

// Runs the style loads at once and applies their outcome: no test here waits on one.
void runNow(std::function<void()> work) {
    work();
    // Delivers queued calls for all receivers, which is how an outcome can reach the main thread
    // without an event loop. The event type keeps paints and deferred deletes out of it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Waits for the lists the view reads away from the main thread.
void waitForLists(TerminalSettingsView& view, const std::function<void()>& start) {
    // QSignalSpy::wait counts signals that arrive while it waits. The loaded signal therefore has
    // to come from the event loop; one emitted inside start() would leave the wait to time out.
    QSignalSpy loaded(&view, &TerminalSettingsView::loaded);
    start();
    QVERIFY(loaded.wait(20000));
}

void refreshed(TerminalSettingsView& view) {
    waitForLists(view, [&] { view.refresh(); });
}

} // namespace

// The look is declared ahead of the view in the tests, so the view built over it is destroyed
// first.
class TerminalSettingsViewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this before each test function, and again before each data row.
    void init() {
        // The list mixes folders and files, so each name is removed both ways; the call that does
        // not fit finds nothing to remove.
        for (const char* each : {".config", ".wezterm.lua", "Library", ".warp"}) {
            QDir(homePath(QString::fromLatin1(each))).removeRecursively();
            QFile::remove(homePath(QString::fromLatin1(each)));
        }
        // The order counts: settling first keeps a write still under way from putting the file
        // back, and reloading last keeps values of the deleted file from lasting into the next
        // test.
        QVERIFY(testing::settle());
        QFile::remove(Preferences::standardFileName());
        QVERIFY(testing::reload());
    }

    // The second row writes no iTerm2 file but makes iTerm2 current, so that it must be listed for
    // being current alone. It is expected between corvask and kitty, which shows a fixed order
    // rather than detected ones first.
    void originsAreTheDetectedOnesAndTheCurrent_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing detected")
            << QStringList() << int(Kind::corvask) << QStringList{"corvask", "Color Scheme File"};
        QTest::newRow("kitty and WezTerm, iTerm2 current but gone")
            << QStringList{".config/kitty/kitty.conf", ".wezterm.lua"} << int(Kind::iTerm2)
            << QStringList{"corvask", "iTerm2", "kitty", "WezTerm", "Color Scheme File"};
    }
    void originsAreTheDetectedOnesAndTheCurrent() {
        QFETCH(QStringList, files);
        QFETCH(int, source);
        QFETCH(QStringList, expected);
        for (const QString& each : files)
            writeHome(each, "\n");
        // The source is set before the view exists, so the view has to pick up a look that is
        // already configured.
        TerminalLook look(runNow);
        look.setSource({Kind(source), std::nullopt, {}});
        TerminalSettingsView view(look);
        refreshed(view);
        QCOMPARE(titles(view.origins()), expected);
        auto* picker = view.findChild<QComboBox*>(QStringLiteral("terminalOrigin"));
        QCOMPARE(picker->count(), expected.size());
        // The cast works while Origin and Kind share their values: the iTerm2 row passes
        // Kind::iTerm2 as an int and reads it back as an Origin.
        QCOMPARE(picker->currentText(), TerminalSettingsView::title(Origin(source)));
    }

    // Selecting the origin that is already current must neither touch the size delta nor, for a
    // scheme file, open the chooser.
    void theCurrentOriginAgainChangesNothing() {
        writeHome(".config/kitty/kitty.conf", kittyConfig);
        TerminalLook look(runNow);
        look.setSource({Kind::kitty, std::nullopt, {}});
        look.setSizeDelta(2);
        TerminalSettingsView view(look);
        int dialogs = 0;
        // Counts and rejects in one expression, so an unwanted dialog shows up as a count above
        // zero instead of blocking the test.
        view.setDialogRunner([&](QFileDialog&) { return ++dialogs, int(QDialog::Rejected); });
        view.selectOrigin(Origin::kitty);
        QCOMPARE(look.sizeDelta(), 2.0);

        look.setSource(TerminalStyleSource::file(homePath("scheme.toml")));
        view.selectOrigin(Origin::file);
        QCOMPARE(dialogs, 0);
    }

    // b.toml is written before a.toml and is expected after it, so the found schemes are sorted by
    // name within their folder. notes.txt must be passed over for its ending.
    void schemeFilesAndTheChooser() {
        writeHome(".config/wezterm/colors/b.toml", "\n");
        writeHome(".config/wezterm/colors/a.toml", "\n");
        writeHome(".config/wezterm/colors/notes.txt", "\n");
        writeHome(".warp/themes/dusk & dawn.yaml", "\n");
        TerminalLook look(runNow);
        TerminalSettingsView view(look);
        refreshed(view);
        const QString colors = homePath(".config/wezterm/colors");
        QCOMPARE(view.foundSchemes(), (QStringList{colors + "/a.toml", colors + "/b.toml",
                                                   homePath(".warp/themes/dusk & dawn.yaml")}));

        // Cancelled: the source and the picker stay.
        view.setDialogRunner([&](QFileDialog& dialog) {
            // The checks sit in an inner lambda without a result because a failing QCOMPARE
            // executes a bare return, which would not compile in a runner that returns an int.
            [&] {
                QCOMPARE(dialog.windowTitle(), QStringLiteral("Choose a color scheme"));
                QCOMPARE(dialog.nameFilters().join(';'),
                         QStringLiteral("Color schemes (*.itermcolors *.toml *.yaml *.yml)"));
                // The chooser opens in the folder of the first scheme found.
                QCOMPARE(dialog.directory().absolutePath(), colors);
                QCOMPARE(dialog.fileMode(), QFileDialog::ExistingFile);
            }();
            return int(QDialog::Rejected);
        });
        view.selectOrigin(Origin::file);
        QCOMPARE(look.source().kind, Kind::corvask);
        QCOMPARE(view.findChild<QComboBox*>(QStringLiteral("terminalOrigin"))->currentText(),
                 QStringLiteral("corvask"));

        // The markup in the name tells the two displays apart: the label holds the name as it is,
        // while the tool tip, which Qt may read as rich text, has to hold it escaped.
        const QString chosen = homePath("my <b>scheme.toml");
        writeHome("my <b>scheme.toml", "[colors]\nbackground = \"#101010\"\n");
        view.setDialogRunner([&](QFileDialog& dialog) {
            // Plays the user's part: the view takes the path from the dialog's selection once the
            // runner reports Accepted.
            dialog.selectFile(chosen);
            return int(QDialog::Accepted);
        });
        view.selectOrigin(Origin::file);
        QCOMPARE(look.source(), TerminalStyleSource::file(chosen));
        auto* name = view.findChild<QLabel*>(QStringLiteral("terminalSchemeFile"));
        QCOMPARE(name->text(), QStringLiteral("my <b>scheme.toml"));
        QVERIFY(name->toolTip().contains(QStringLiteral("&lt;b&gt;")));
        const QMenu* change = view.findChild<QToolButton*>(QStringLiteral("terminalChangeScheme"))->menu();
        // A single ampersand in a menu text marks a shortcut key, so the one in "dusk & dawn.yaml"
        // is doubled to be shown.
        QCOMPARE(menuTexts(change),
                 (QStringList{"a.toml", "b.toml", "dusk && dawn.yaml", "-", "Choose File\u2026"}));
        // Position 1 is b.toml. The entry shows the bare file name but must set the full path.
        change->actions().at(1)->trigger();
        QCOMPARE(look.source(), TerminalStyleSource::file(colors + "/b.toml"));
    }

    // Entry 0 follows the default profile and entry 1 is a separator, whose text reads as empty;
    // the profiles start at 2. The default's name is added in brackets unless it is itself
    // Default, and an unreadable file leaves the first two entries.
    void profilePicker_data() {
        QTest::addColumn<QByteArray>("preferences");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("default named Default")
            << iTermPreferences("g1") << QStringList{"Default", "", "Default", "Dark Work"};
        QTest::newRow("default named otherwise")
            << iTermPreferences("g2") << QStringList{"Default (Dark Work)", "", "Default", "Dark Work"};
        QTest::newRow("unreadable") << QByteArray("{not a plist") << QStringList{"Default", ""};
    }
    void profilePicker() {
        QFETCH(QByteArray, preferences);
        QFETCH(QStringList, items);
        writeHome("Library/Preferences/com.googlecode.iterm2.plist", preferences);
        TerminalLook look(runNow);
        TerminalSettingsView view(look);
        refreshed(view);
        auto* profile = view.findChild<QComboBox*>(QStringLiteral("terminalProfile"));
        // The view is not shown yet, so isVisible would be false for any child. isVisibleTo asks
        // whether the child would appear along with its view.
        QVERIFY(!profile->isVisibleTo(&view));
        QVERIFY(view.origins().contains(Origin::iTerm2));
        // Choosing iTerm2 starts another read, and the picker's entries are checked once that one
        // has loaded.
        waitForLists(view, [&] { view.selectOrigin(Origin::iTerm2); });
        QCOMPARE(look.source(), TerminalStyleSource::iTerm2());
        QVERIFY(profile->isVisibleTo(&view));
        QStringList shown;
        for (int index = 0; index < profile->count(); ++index)
            shown << profile->itemText(index);
        QCOMPARE(shown, items);
        QCOMPARE(profile->currentIndex(), 0);
        if (profile->count() > 3) {
            // Setting the index from code does not emit activated, so the test emits it. Entry 3
            // is Dark Work, hence g2. The signal itself moves no index, so the new current text
            // shows that the view followed the look.
            Q_EMIT profile->activated(3);
            QCOMPARE(look.source(), TerminalStyleSource::iTerm2(QStringLiteral("g2")));
            QCOMPARE(profile->currentText(), QStringLiteral("Dark Work"));
        }
    }

    // The main thread never waits for the disk: a read that blocks leaves the view as it was, and of
    // two reads only the later one is shown, even when it ends first.
    void theListsAreReadAwayFromTheMainThreadAndTheLatestWins() {
        TerminalLook look(runNow);
        auto view = std::make_unique<TerminalSettingsView>(look);
        QThread* const mainThread = QThread::currentThread();
        // One gate per read: read n stays blocked until the test releases entry n. The array must
        // have as many entries as the test makes refreshes.
        QSemaphore releases[3];
        std::atomic<int> started = 0;
        std::atomic<int> ended = 0;
        std::atomic<bool> onMainThread = false;
        view->setReader([&](Kind) {
            const int call = started++;
            // Acquiring on the main thread would hang the test, as that thread also does the
            // releasing, so the call is noted here and checked below.
            if (QThread::currentThread() == mainThread)
                onMainThread = true;
            else
                releases[call].acquire();
            ++ended;
            return TerminalSettingsView::Found{
                {TerminalStyleSource::iTerm2()}, {QStringLiteral("scheme %1.toml").arg(call)}, {}};
        });
        QSignalSpy loaded(view.get(), &TerminalSettingsView::loaded);
        // The second read starts only once the first has, so the calls' numbers follow the refreshes.
        view->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 1, 20000);
        view->refresh();
        QVERIFY(!onMainThread);
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 2, 20000);
        // Both reads are still blocked, so the lists must be those from before the first refresh.
        QCOMPARE(titles(view->origins()), (QStringList{"corvask", "Color Scheme File"}));

        releases[0].release();
        QTRY_COMPARE_WITH_TIMEOUT(ended.load(), 1, 20000);
        releases[1].release();
        QVERIFY(loaded.wait(20000));
        // One signal for two finished reads: the outdated first read must not announce itself
        // either. "scheme 1.toml" is the name made by call 1, the later read.
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(view->foundSchemes(), QStringList{"scheme 1.toml"});
        QCOMPARE(titles(view->origins()), (QStringList{"corvask", "iTerm2", "Color Scheme File"}));

        // A read that outlives its view is dropped.
        view->refresh();
        // Destroying the view before the read has begun would not test a read under way.
        QTRY_COMPARE_WITH_TIMEOUT(started.load(), 3, 20000);
        view.reset();
        releases[2].release();
        // The reader uses this function's semaphores and counters by reference, so the function
        // must not return while a read is still blocked.
        QTRY_COMPARE_WITH_TIMEOUT(ended.load(), 3, 20000);
    }

    // The load fails inside setSource, as runNow runs it inline, so the label can be checked on
    // the next line. Its text is the look's own error followed by a fixed sentence.
    void aFailedLoadSaysSoAndUsesTheOwnColors() {
        TerminalLook look(runNow);
        TerminalSettingsView view(look);
        QVERIFY(!view.findChild<QLabel*>(QStringLiteral("terminalLoadError"))->isVisibleTo(&view));
        look.setSource(TerminalStyleSource::file(homePath("missing.toml")));
        auto* error = view.findChild<QLabel*>(QStringLiteral("terminalLoadError"));
        QVERIFY(error->isVisibleTo(&view));
        QVERIFY(error->text().endsWith(QStringLiteral(" corvask's own colors are in use.")));
        QVERIFY(error->text().startsWith(*look.loadError()));
        // The fallback colors depend on the appearance, so it is forced to make the expected
        // palette definite.
        Tokens::forceAppearance(&view, true);
        QCOMPARE(view.findChild<TerminalPreview*>()->colors(), TerminalColors::dark());
    }

    void fontSizes() {
        QCOMPARE(TerminalSettingsView::fontSizeText(13), QStringLiteral("13 pt"));
        QCOMPARE(TerminalSettingsView::fontSizeText(12.5), QStringLiteral("12.5 pt"));
        TerminalLook look(runNow);
        TerminalSettingsView view(look);
        auto* font = view.findChild<QLabel*>(QStringLiteral("terminalFont"));
        // With no delta the label reads 12 pt, so a delta of 1.5 has to give 13.5 pt.
        QVERIFY2(font->text().endsWith(QStringLiteral(", 12 pt")), qPrintable(font->text()));
        look.setSizeDelta(1.5);
        QVERIFY2(font->text().endsWith(QStringLiteral(", 13.5 pt")), qPrintable(font->text()));

        // The preview's sample grows with half points too, though Qt loads whole pixel sizes only.
        auto* preview = view.findChild<TerminalPreview*>();
        // The deltas stand for 13, 13.5 and 14 points, and each sample must be strictly taller
        // than the one before.
        int lastHeight = 0;
        for (const double delta : {1.0, 1.5, 2.0}) {
            look.setSizeDelta(delta);
            QVERIFY2(preview->sizeHint().height() > lastHeight, qPrintable(QString::number(delta)));
            lastHeight = preview->sizeHint().height();
        }
    }

    // The box starts unchecked because init has removed the stored preferences.
    void startShellsToggleIsStored() {
        TerminalLook look(runNow);
        TerminalSettingsView view(look);
        auto* toggle = view.findChild<QCheckBox*>(QStringLiteral("startRestoredShells"));
        QVERIFY(!toggle->isChecked());
        toggle->click();
        QCOMPARE(testing::storedSetting("startRestoredShells"), QVariant(true));
    }

    void thePreviewFollowsTheAppearance() {
        writeHome(".config/kitty/kitty.conf", kittyConfig);
        TerminalLook look(runNow);
        look.setSource({Kind::kitty, std::nullopt, {}});
        // Without this check, a config that failed to load would show up later as wrong colors.
        QVERIFY(!look.loadError());
        TerminalSettingsView view(look);
        auto* preview = view.findChild<TerminalPreview*>();
        QCOMPARE(TerminalPreview::swatchToolTip(1, preview->colors()), QStringLiteral("ANSI 1: #A54242"));

        look.setSizeDelta(0.5); // drawn from the nearest whole size, scaled
        for (bool dark : {false, true}) {
            Tokens::forceAppearance(&view, dark);
            QCOMPARE(preview->colors(), look.colors(dark));
            view.show();
            view.adjustSize();
            QVERIFY(
                testing::saveGrab(view, dark ? "terminal-settings-dark.png" : "terminal-settings-light.png"));
        }
        // Checked after adjustSize, when the preview has its final width: the last swatch must fit
        // inside it, and swatch 8 must start a second row below swatch 0.
        QVERIFY(preview->swatchRect(15).right() <= preview->width());
        QVERIFY(preview->swatchRect(8).top() > preview->swatchRect(0).bottom());
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalSettingsViewTest)
#include "test_terminal_settings_view.moc"
