#include "app/model/preferences.h"
#include "support/isolation.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>

using namespace corvask;

using Read = std::function<QVariant(const Preferences&)>;
Q_DECLARE_METATYPE(Read)

class PreferencesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    int files = 0;
    // A new file for each test: Qt keeps a file's values while its size and time stay the same.
    QString file() const { return dir.filePath(QStringLiteral("corvask-%1.conf").arg(files)); }

    void writeFile(const QByteArray& text) {
        QFile out(file());
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

  private Q_SLOTS:
    void init() { ++files; }

    // Every preference's key, as the file spells it, with its default and what a damaged value reads as.
    void readsTheFileOrTheDefault_data() {
        QTest::addColumn<QByteArray>("line"); // a line of the file's [General] section; empty: none
        QTest::addColumn<Read>("read");
        QTest::addColumn<QVariant>("expected");
        auto row = [](const char* tag, const char* line, Read read, const QVariant& expected) {
            QTest::newRow(tag) << QByteArray(line) << read << expected;
        };
        const Read split = [](const Preferences& p) { return QVariant(p.splitDiff()); };
        const Read collapse = [](const Preferences& p) { return QVariant(p.collapseLines()); };
        const Read wrap = [](const Preferences& p) { return QVariant(p.wrapLines()); };
        const Read notify = [](const Preferences& p) { return QVariant(p.notifyAgents()); };
        const Read editor = [](const Preferences& p) { return QVariant(p.externalEditor().rawValue()); };
        const Read editorName = [](const Preferences& p) { return QVariant(p.externalEditorName()); };
        const Read delta = [](const Preferences& p) { return QVariant(p.terminalFontSizeDelta()); };
        const Read source = [](const Preferences& p) { return QVariant(int(p.terminalStyleSource().kind)); };
        const Read recents = [](const Preferences& p) { return QVariant(p.paletteRecents()); };
        const Read tab = [](const Preferences& p) { return QVariant(p.settingsTab()); };
        const Read start = [](const Preferences& p) { return QVariant(p.newWorktreeStart()); };
        const Read hotKey = [](const Preferences& p) { return QVariant(p.switcherHotKey().has_value()); };
        row("splitDiff absent", "", split, false);
        row("splitDiff true", "splitDiff=true", split, true);
        row("splitDiff not a word", "splitDiff=often", split, false);
        row("collapseLines absent", "", collapse, 1500);
        row("collapseLines stored", "collapseLines=300", collapse, 300);
        row("collapseLines not a number", "collapseLines=many", collapse, 1500);
        row("notifyAgents absent", "", notify, true);
        row("notifyAgents false", "notifyAgents=false", notify, false);
        row("notifyAgents not a word", "notifyAgents=often", notify, true);
        row("wrapLines absent", "", wrap, true);
        row("externalEditor absent", "", editor, "system");
        row("externalEditor zed", "externalEditor=zed", editor, "zed");
        row("externalEditor unknown", "externalEditor=emacs", editor, "system");
        row("externalEditor unknown, as stored", "externalEditor=emacs", editorName, "emacs");
        row("terminalFontSizeDelta", "terminalFontSizeDelta=2.5", delta, 2.5);
        row("terminalFontSizeDelta not a number", "terminalFontSizeDelta=big", delta, 0.0);
        row("terminalStyleSource", "terminalStyleSource=\"@ByteArray({\\\"ghostty\\\":{}})\"", source,
            int(TerminalStyleSource::Kind::ghostty));
        row("terminalStyleSource damaged", "terminalStyleSource=@ByteArray({nope)", source,
            int(TerminalStyleSource::Kind::corvask));
        // The file keeps a list of one as a plain text.
        row("paletteRecents of one", "paletteRecents=Push", recents, QStringList{"Push"});
        row("paletteRecents of two", "paletteRecents=Push, Pop Stash", recents,
            QStringList({"Push", "Pop Stash"}));
        row("settingsTab absent", "", tab, "general");
        row("newWorktreeStart absent", "", start, "claude");
        row("newWorktreeStart nothing", "newWorktreeStart=", start, "");
        row("switcherHotKey absent", "", hotKey, false);
        row("switcherHotKey text, not data", "switcherHotKey=K", hotKey, false);
        row("switcherHotKey removed", "switcherHotKey=@ByteArray()", hotKey, true);
    }
    void readsTheFileOrTheDefault() {
        QFETCH(QByteArray, line);
        QFETCH(Read, read);
        QFETCH(QVariant, expected);
        writeFile("[General]\n" + line + "\n");
        QCOMPARE(read(Preferences(file())), expected);
    }

    // A setter stores every time, but only a real change is announced.
    void announcesOnlyRealChanges() {
        Preferences preferences(file());
        QSignalSpy split(&preferences, &Preferences::splitDiffChanged);
        QSignalSpy collapse(&preferences, &Preferences::collapseLinesChanged);
        QSignalSpy source(&preferences, &Preferences::terminalStyleSourceChanged);
        QSignalSpy sessions(&preferences, &Preferences::savedSessionsChanged);

        preferences.setSplitDiff(false); // the default
        QCOMPARE(split.count(), 0);
        QCOMPARE(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("splitDiff")).toString(),
                 QStringLiteral("false"));
        preferences.setSplitDiff(true);
        preferences.setSplitDiff(true);
        QCOMPARE(split.count(), 1);
        QVERIFY(preferences.splitDiff());

        preferences.setCollapseLines(1500);
        preferences.setCollapseLines(200);
        QCOMPARE(collapse.count(), 1);

        preferences.setTerminalStyleSource({});
        preferences.setTerminalStyleSource({TerminalStyleSource::Kind::kitty, std::nullopt, {}});
        QCOMPARE(source.count(), 1);
        QCOMPARE(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("terminalStyleSource")),
                 QVariant(QByteArray("{\"kitty\":{}}")));

        preferences.setSavedSessions(QStringLiteral("/r/a/"), "[]");
        preferences.setSavedSessions(QStringLiteral("/r/a"), "[]");
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(sessions.first().first().toString(), QStringLiteral("/r/a/"));
    }

    // Every read goes to the file: a value written there by anyone is the value.
    void readsWhatOthersWrote() {
        Preferences preferences(file());
        QVERIFY(preferences.wrapLines());
        QSettings(file(), QSettings::IniFormat).setValue(QStringLiteral("wrapLines"), false);
        QVERIFY(!preferences.wrapLines());
        Preferences other(file());
        other.setWrapLines(true);
        QVERIFY(preferences.wrapLines());
    }

    void keysOfARepositoryUseItsCleanPath() {
        QCOMPARE(Preferences::sessionsKey(QStringLiteral("/r/a/./b/")), QStringLiteral("sessions:/r/a/b"));
        QCOMPARE(Preferences::sessionLayoutKey(QStringLiteral("/r/a/../c")),
                 QStringLiteral("session-layout:/r/c"));
        QCOMPARE(Preferences::sessionsKey(QStringLiteral("/")), QStringLiteral("sessions:/"));
    }

    // The program's organisation and application names make QSettings() this very file, so values
    // stored either way before are all here.
    void theProgramsDefaultSettingsAreThisFile() {
        QCoreApplication::setOrganizationName(QStringLiteral("corvask"));
        QCoreApplication::setApplicationName(QStringLiteral("corvask"));
        QCOMPARE(QSettings().fileName(), Preferences::standardFileName());
        QCOMPARE(Preferences::shared().fileName(), Preferences::standardFileName());
        QVERIFY(Preferences::standardFileName().startsWith(testing::home()));
    }
};

CORVASK_TEST_MAIN(PreferencesTest)
#include "test_preferences.moc"
