#include "app/model/preferences.h"
#include "support/isolation.h"
#include "support/preference_waits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
        row("externalEditor xcode, which does not run here", "externalEditor=xcode", editor, "system");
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
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QCOMPARE(read(preferences), expected);
    }

    // A setter stores every time, but only a real change is announced.
    void announcesOnlyRealChanges() {
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QSignalSpy split(&preferences, &Preferences::splitDiffChanged);
        QSignalSpy collapse(&preferences, &Preferences::collapseLinesChanged);
        QSignalSpy source(&preferences, &Preferences::terminalStyleSourceChanged);
        QSignalSpy sessions(&preferences, &Preferences::savedSessionsChanged);

        preferences.setSplitDiff(false); // the default
        QCOMPARE(split.count(), 0);
        QVERIFY(testing::settle(preferences));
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
        QVERIFY(testing::settle(preferences));
        QCOMPARE(QSettings(file(), QSettings::IniFormat).value(QStringLiteral("terminalStyleSource")),
                 QVariant(QByteArray("{\"kitty\":{}}")));

        preferences.setSavedSessions(QStringLiteral("/r/a/"), "[]");
        preferences.setSavedSessions(QStringLiteral("/r/a"), "[]");
        QCOMPARE(sessions.count(), 1);
        QCOMPARE(sessions.first().first().toString(), QStringLiteral("/r/a/"));

        // Reading back what was written, as the program does once the file changed, is no change:
        // the file gives a list of one back as its text, and an empty list as no value.
        QSignalSpy palette(&preferences, &Preferences::paletteRecentsChanged);
        QSignalSpy recents(&preferences, &Preferences::recentRepositoriesChanged);
        preferences.setPaletteRecents({QStringLiteral("Push")});
        preferences.setRecentRepositories({QStringLiteral("/r/a")});
        preferences.setRecentRepositories({});
        QVERIFY(testing::settle(preferences));
        QVERIFY(testing::reload(preferences));
        QCOMPARE(palette.count(), 1);
        QCOMPARE(recents.count(), 2);
        QCOMPARE(split.count(), 1);
        QCOMPARE(collapse.count(), 1);
        QCOMPARE(source.count(), 1);
        QCOMPARE(sessions.count(), 1);
    }

    // A value written to the file by anyone is read again and announced, without being asked.
    void followsTheFileOnDisk() {
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QVERIFY(preferences.wrapLines());
        QSignalSpy wrap(&preferences, &Preferences::wrapLinesChanged);
        QSettings(file(), QSettings::IniFormat).setValue(QStringLiteral("wrapLines"), false);
        QTRY_VERIFY(!preferences.wrapLines());
        QCOMPARE(wrap.count(), 1);
        Preferences other(file());
        QVERIFY(testing::settle(other));
        other.setWrapLines(true);
        QVERIFY(testing::settle(other));
        QTRY_VERIFY(preferences.wrapLines());
        QCOMPARE(wrap.count(), 2);
    }

    // Values set before the file was read, or faster than it is written, are neither lost nor
    // undone by the read: the file ends with every value, the last of each.
    void changesDuringReadsAndWritesAreKept() {
        writeFile("[General]\nwrapLines=false\ncollapseLines=9\n");
        Preferences preferences(file());
        preferences.setSplitDiff(true);
        QVERIFY(!preferences.isLoaded());
        for (int lines = 1; lines <= 40; ++lines)
            preferences.setCollapseLines(lines);
        QVERIFY(testing::settle(preferences));
        QVERIFY(preferences.splitDiff());
        QVERIFY(!preferences.wrapLines());
        QCOMPARE(preferences.collapseLines(), 40);
        const QSettings stored(file(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("splitDiff")).toString(), QStringLiteral("true"));
        QCOMPARE(stored.value(QStringLiteral("wrapLines")).toString(), QStringLiteral("false"));
        QCOMPARE(stored.value(QStringLiteral("collapseLines")).toInt(), 40);
        // A reload while a change waits to be written keeps the change.
        preferences.setCollapseLines(41);
        QVERIFY(testing::reload(preferences));
        QCOMPARE(preferences.collapseLines(), 41);
    }

    // What is not written yet when the object goes (the program quits) is written then, over the
    // file's other values, even when the program ends before its first read of the file is done.
    void theLastChangeIsWrittenAtTheEnd_data() {
        QTest::addColumn<bool>("read");
        QTest::newRow("after the first read") << true;
        QTest::newRow("before the first read is done") << false;
    }
    void theLastChangeIsWrittenAtTheEnd() {
        QFETCH(bool, read);
        writeFile("[General]\nwrapLines=false\ncollapseLines=9\n");
        {
            Preferences preferences(file());
            if (read) QVERIFY(testing::settle(preferences));
            preferences.setRecentRepositories({QStringLiteral("/r/last")});
            preferences.setCollapseLines(10);
        }
        const QSettings stored(file(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("recentRepositories")).toString(), QStringLiteral("/r/last"));
        QCOMPARE(stored.value(QStringLiteral("collapseLines")).toInt(), 10);
        QCOMPARE(stored.value(QStringLiteral("wrapLines")).toString(), QStringLiteral("false"));
    }

    QStringList copies() const {
        return QDir(dir.path())
            .entryList({QFileInfo(file()).fileName() + QStringLiteral(".unreadable-*")},
                       QDir::AllEntries | QDir::System);
    }

    // Whatever sits in the file's place and cannot be read (no file, too large, unreadable) is moved
    // aside as it is before anything is written, and said once by its new name; the settings start
    // from their defaults. A link is read through, and set aside by the first save, which never
    // writes through it. A second reader finds the new file and moves nothing.
    void whatCannotBeReadIsSetAsideAndSaid_data() {
        QTest::addColumn<QString>("occupant");
        QTest::newRow("too large") << QStringLiteral("large");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("unreadable") << QStringLiteral("unreadable");
        QTest::newRow("link to a file") << QStringLiteral("link");
    }
    void whatCannotBeReadIsSetAsideAndSaid() {
        QFETCH(QString, occupant);
        if (occupant == QLatin1String("unreadable") && ::geteuid() == 0) QSKIP("root reads any file");
        const QByteArray name = QFile::encodeName(file());
        const QString target = file() + QStringLiteral(".target");
        QByteArray settings("[General]\nexternalEditor=zed\nwrapLines=false\n");
        if (occupant == QLatin1String("large")) {
            // A file a little over the limit, as a runaway list of recent folders makes it.
            settings += "recentRepositories=" + QByteArray((16 << 20) + 1, 'a') + "\n";
            writeFile(settings);
        } else if (occupant == QLatin1String("unreadable")) {
            writeFile(settings);
            QVERIFY(QFile::setPermissions(file(), {}));
        } else if (occupant == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (occupant == QLatin1String("link")) {
            QFile out(target);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(settings);
            out.close();
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
        } else {
            QVERIFY(QDir().mkpath(file()));
        }
        const bool link = occupant == QLatin1String("link");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("moved it to .*unreadable-")));

        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QCOMPARE(preferences.externalEditor().rawValue(),
                 link ? QStringLiteral("zed") : QStringLiteral("system"));
        QStringList aside = copies();
        QCOMPARE(aside.size(), link ? 0 : 1);
        if (!link) {
            const QString copy = dir.filePath(aside.at(0));
            QCOMPARE(preferences.takeSetAside(), QStringList{Preferences::unreadableAtStartText(copy)});
            if (occupant == QLatin1String("large")) {
                QFile kept(copy);
                QVERIFY(kept.open(QIODevice::ReadOnly));
                QCOMPARE(kept.size(), qint64(settings.size()));
                QVERIFY(kept.readAll() == settings);
            }
            if (occupant == QLatin1String("fifo")) QVERIFY(!QFileInfo(copy).isFile());
        }
        QCOMPARE(preferences.takeSetAside(), QStringList());

        preferences.setSplitDiff(true);
        QVERIFY(testing::settle(preferences));
        QVERIFY(QFileInfo(file()).isFile() && !QFileInfo(file()).isSymLink());
        const QSettings stored(file(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("splitDiff")).toString(), QStringLiteral("true"));
        QCOMPARE(stored.contains(QStringLiteral("externalEditor")), link);
        aside = copies();
        QCOMPARE(aside.size(), 1);
        if (link) {
            QCOMPARE(preferences.takeSetAside(),
                     QStringList{Preferences::replacedText(dir.filePath(aside.at(0)))});
            QCOMPARE(QSettings(target, QSettings::IniFormat).value(QStringLiteral("wrapLines")).toString(),
                     QStringLiteral("false"));
        } else {
            QCOMPARE(preferences.takeSetAside(), QStringList());
        }

        Preferences second(file());
        QVERIFY(testing::settle(second));
        QVERIFY(second.splitDiff());
        QCOMPARE(second.takeSetAside(), QStringList());
        QCOMPARE(copies(), aside);
    }

    // Something put in the file's place while the program runs is no news of the settings: it is set
    // aside and said, and the values read before are written in a file of their own there at once. A
    // file removed is news: its values go back to their defaults.
    void valuesStayWhenTheFileTurnsUnreadable_data() {
        QTest::addColumn<QString>("occupant");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("nothing") << QString();
    }
    void valuesStayWhenTheFileTurnsUnreadable() {
        QFETCH(QString, occupant);
        writeFile("[General]\nwrapLines=false\n");
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QVERIFY(!preferences.wrapLines());
        QVERIFY(QFile::remove(file()));
        if (occupant == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(file()).constData(), 0600), 0);
        else if (occupant == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(file()));
        const bool kept = !occupant.isEmpty();
        if (kept)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("moved it to .*unreadable-")));
        QVERIFY(testing::reload(preferences));
        QCOMPARE(preferences.wrapLines(), !kept);
        QCOMPARE(copies().size(), kept ? 1 : 0);
        QCOMPARE(preferences.takeSetAside(),
                 kept ? QStringList{Preferences::unreadableText(dir.filePath(copies().at(0)))}
                      : QStringList());
        QCOMPARE(QSettings(file(), QSettings::IniFormat).contains(QStringLiteral("wrapLines")), kept);

        preferences.setSplitDiff(true);
        QVERIFY(testing::settle(preferences));
        const QSettings stored(file(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("splitDiff")).toString(), QStringLiteral("true"));
        QCOMPARE(stored.contains(QStringLiteral("wrapLines")), kept);
    }

    // A change that cannot be written says so, at every try; the next change after the cause is
    // gone writes every value.
    void aFailedSaveIsSaidAndTriedAgain() {
        writeFile("[General]\nwrapLines=false\n");
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner));
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        QSignalSpy failures(&preferences, &Preferences::saveFailed);
        preferences.setSplitDiff(true);
        QVERIFY(testing::settle(preferences));
        QCOMPARE(failures.count(), 1);
        QVERIFY(failures.first().first().toString().startsWith(QStringLiteral("Could not save ") + file()));
        preferences.setSavedSessions(QStringLiteral("/r"), "[1]");
        QVERIFY(testing::settle(preferences));
        QCOMPARE(failures.count(), 2);
        QVERIFY(!QSettings(file(), QSettings::IniFormat).contains(QStringLiteral("splitDiff")));

        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner));
        preferences.setSavedSessions(QStringLiteral("/r"), "[2]");
        QVERIFY(testing::settle(preferences));
        QCOMPARE(failures.count(), 2);
        Preferences again(file());
        QVERIFY(testing::settle(again));
        QCOMPARE(again.savedSessions(QStringLiteral("/r")), QByteArray("[2]"));
        QVERIFY(again.splitDiff());
        QVERIFY(!again.wrapLines());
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
