/*
 * Tests the list of recent folders in three places: the list in memory, the array saved under the
 * recentRepositories setting, and the bookmark file that the desktop shares between programs. Qt
 * Test calls init() before each test and each data row, so they all start with the setting cleared
 * and the bookmark file gone. Adding a folder changes the list and the setting at once, while the
 * bookmark is written by a job on gitPool(). A test must therefore wait for that pool before it
 * reads the file. The helpers above the class turn paths into URLs and back, so that rows can give
 * plain strings.
 */
#include "app/model/git_pool.h"
#include "app/model/preferences.h"
#include "app/model/recent_repositories.h"
#include "app/platform/recent_documents.h"
#include "support/isolation.h"
#include "support/preference_waits.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

#include <sys/stat.h>

using namespace corvask;

namespace {

QUrl folder(const QString& path) {
    return QUrl::fromLocalFile(path);
}

// The text of each path is kept, trailing slash and dot segments included, so a comparison sees
// the exact spelling that the list holds.
QStringList paths(const QList<QUrl>& urls) {
    QStringList result;
    for (const QUrl& url : urls)
        result << url.toLocalFile();
    return result;
}

// Both ends are included: numbered(1, 3) gives /r/1, /r/2 and /r/3. If from is greater than to,
// the result is empty.
QStringList numbered(int from, int to) {
    QStringList result;
    for (int i = from; i <= to; ++i)
        result << QStringLiteral("/r/%1").arg(i);
    return result;
}

// Reads the setting itself and not a RecentRepositories, so a test sees what was saved apart from
// what loading makes of it.
QStringList stored() {
    return testing::storedSetting(QStringLiteral("recentRepositories")).toStringList();
}

// A file that cannot be opened gives an empty array, on which the callers' parse or comparison
// fails.
QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The old content is dropped. The file is flushed and closed when the local goes out of scope, so
// the bytes can be read as soon as this returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(bytes);
}

} // namespace

class RecentRepositoriesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // The wait has to come first: a job still queued by the test before could otherwise write the
    // bookmark file again after it is removed here.
    void init() {
        gitPool().waitForDone(); // notes of the test before
        QVERIFY(testing::writeSetting(QStringLiteral("recentRepositories"), QVariant()));
        QFile::remove(RecentDocuments::path());
    }

    // Each row: the stored list, an action ("add" or "remove", or none) on a path, then the list
    // and the stored array afterwards.
    void keepsOneEntryPerFolderNewestFirst_data() {
        // A QVariant column lets a row tell a missing setting, QVariant(), from a stored list.
        QTest::addColumn<QVariant>("storedBefore");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("listAfter");
        QTest::addColumn<QStringList>("storedAfter");

        const QStringList abc{QStringLiteral("/r/a"), QStringLiteral("/r/b"), QStringLiteral("/r/c")};
        // A row without an action checks loading only, and its storedAfter is not compared.
        QTest::newRow("nothing stored") << QVariant() << ""
                                        << "" << QStringList{} << QStringList{};
        QTest::newRow("first add") << QVariant() << "add"
                                   << "/r/a" << QStringList{"/r/a"} << QStringList{"/r/a"};
        QTest::newRow("re-adding moves to the front")
            << QVariant(abc) << "add"
            << "/r/c" << QStringList{"/r/c", "/r/a", "/r/b"} << QStringList{"/r/c", "/r/a", "/r/b"};
        // The two results differ: the list in memory keeps the added spelling /r/b/, while the
        // setting holds /r/b.
        QTest::newRow("trailing slash is the same folder, stored as added")
            << QVariant(abc) << "add"
            << "/r/b/" << QStringList{"/r/b/", "/r/a", "/r/c"} << QStringList{"/r/b", "/r/a", "/r/c"};
        // Dot segments are ignored when folders are compared, but both the list and the setting
        // keep them as given.
        QTest::newRow("dot segments are the same folder")
            << QVariant(abc) << "add"
            << "/r/x/../a" << QStringList{"/r/x/../a", "/r/b", "/r/c"}
            << QStringList{"/r/x/../a", "/r/b", "/r/c"};
        // The limit is twelve: /r/13 and /r/1 to /r/11 stay, and /r/12, the last in the list,
        // falls out.
        QTest::newRow("a 13th drops the oldest") << QVariant(numbered(1, 12)) << "add"
                                                 << "/r/13" << (QStringList{"/r/13"} + numbered(1, 11))
                                                 << (QStringList{"/r/13"} + numbered(1, 11));
        // The third entry, /r/a/, is the same folder as the first, so four stored entries load as
        // three.
        QTest::newRow("a duplicate loads once, in its first place")
            << QVariant(QStringList{"/r/a", "/r/b", "/r/a/", "/r/c"}) << ""
            << "" << abc << QStringList{};
        // The limit of twelve is applied when a folder is added and not on loading.
        QTest::newRow("a long list loads whole") << QVariant(numbered(1, 20)) << ""
                                                 << "" << numbered(1, 20) << QStringList{};
        // One add takes the list from twenty entries to twelve, so /r/12 to /r/20 go in a single
        // step.
        QTest::newRow("the next add cuts a long list")
            << QVariant(numbered(1, 20)) << "add"
            << "/r/new" << (QStringList{"/r/new"} + numbered(1, 11))
            << (QStringList{"/r/new"} + numbered(1, 11));
        // Removal compares folders as adding does, so /r/b/ takes out the stored /r/b.
        QTest::newRow("remove drops every entry of the folder")
            << QVariant(abc) << "remove"
            << "/r/b/" << QStringList{"/r/a", "/r/c"} << QStringList{"/r/a", "/r/c"};
        QTest::newRow("removing an absent folder saves the list as it is") << QVariant(abc) << "remove"
                                                                           << "/r/zzz" << abc << abc;
        // Commas, quotes and semicolons separate or quote values in common settings formats, so
        // this checks that such a path comes back as one entry.
        QTest::newRow("commas and quotes in a name")
            << QVariant() << "add"
            << "/r/a, \"b\"; c" << QStringList{"/r/a, \"b\"; c"} << QStringList{"/r/a, \"b\"; c"};
        QTest::newRow("links are not resolved") << QVariant(QStringList{"/r/a", "/r/link-to-a"}) << ""
                                                << "" << QStringList{"/r/a", "/r/link-to-a"} << QStringList{};
    }
    void keepsOneEntryPerFolderNewestFirst() {
        QFETCH(QVariant, storedBefore);
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QStringList, listAfter);
        QFETCH(QStringList, storedAfter);

        // An invalid value leaves the setting as init() cleared it. The write comes before the
        // object is made, so that the object starts from the row's list.
        if (storedBefore.isValid())
            QVERIFY(testing::writeSetting(QStringLiteral("recentRepositories"), storedBefore));
        RecentRepositories recents;
        if (action == QLatin1String("add")) recents.add(folder(path));
        if (action == QLatin1String("remove")) recents.remove(folder(path));
        QCOMPARE(paths(recents.urls()), listAfter);
        if (!action.isEmpty()) QCOMPARE(stored(), storedAfter);
        // What was saved loads back (a stored path has no trailing slash).
        if (!action.isEmpty()) {
            // The expected value is storedAfter and not listAfter: after adding /r/b/, the first
            // object lists /r/b/ but a new one loads /r/b.
            QStringList reloaded = paths(RecentRepositories().urls());
            QCOMPARE(reloaded, storedAfter);
        }
    }

    void tellsObserversOnlyOfRealChanges() {
        RecentRepositories recents;
        QSignalSpy changes(&recents, &RecentRepositories::urlsChanged);
        // The list starts empty here, so setting an empty list changes nothing and must send no
        // signal.
        recents.setUrls({});
        QCOMPARE(changes.count(), 0);
        recents.add(folder(QStringLiteral("/r/a")));
        // Asks for at least one signal and leaves open how many a single add sends.
        QVERIFY(changes.count() > 0);
        changes.clear();
        recents.setUrls(recents.urls());
        QCOMPARE(changes.count(), 0);
    }

    void notesTheFolderInTheDesktopsRecentFiles() {
        // A foreign entry (another program's, with its own namespaced metadata) is there before.
        const QByteArray foreign =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
            "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <bookmark href=\"file:///home/u/notes.txt\" added=\"2024-01-01T10:00:00.000000Z\" "
            "modified=\"2024-01-01T10:00:00.000000Z\" visited=\"2024-01-01T10:00:00.000000Z\">\n"
            "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"text/plain\"/>"
            "<bookmark:applications><bookmark:application name=\"gedit\" exec=\"&apos;gedit %u&apos;\" "
            "modified=\"2024-01-01T10:00:00Z\" count=\"3\"/></bookmark:applications></metadata></info>\n"
            "  </bookmark>\n"
            "</xbel>\n";
        writeFile(RecentDocuments::path(), foreign);

        RecentRepositories recents;
        recents.add(folder(QStringLiteral("/home/u/my repo")));
        // The same folder with a trailing slash must raise the count of its bookmark to 2, which
        // is checked at the end.
        recents.add(folder(QStringLiteral("/home/u/my repo/")));
        gitPool().waitForDone(); // the desktop's list is written off the GUI thread

        QDomDocument document;
        // With namespace processing off, elements keep their prefix in the name, so the lookups
        // below can ask for bookmark:application as it is written in the file.
        QVERIFY(document.setContent(readFile(RecentDocuments::path()), false));
        // QMap sorts its keys, so the comparison below does not depend on the order of the
        // bookmarks in the file.
        QMap<QString, QDomElement> bookmarks;
        for (QDomElement each = document.documentElement().firstChildElement(QStringLiteral("bookmark"));
             !each.isNull(); each = each.nextSiblingElement(QStringLiteral("bookmark")))
            bookmarks.insert(each.attribute(QStringLiteral("href")), each);
        QCOMPARE(bookmarks.keys(), (QStringList{QStringLiteral("file:///home/u/my%20repo"),
                                                QStringLiteral("file:///home/u/notes.txt")}));

        // The foreign entry must come through the rewrite with its nested metadata, not just with
        // its href.
        const QDomElement gedit = bookmarks.value(QStringLiteral("file:///home/u/notes.txt"))
                                      .elementsByTagName(QStringLiteral("bookmark:application"))
                                      .at(0)
                                      .toElement();
        QCOMPARE(gedit.attribute(QStringLiteral("name")), QStringLiteral("gedit"));
        QCOMPARE(gedit.attribute(QStringLiteral("count")), QStringLiteral("3"));

        const QDomElement ours = bookmarks.value(QStringLiteral("file:///home/u/my%20repo"));
        QCOMPARE(ours.elementsByTagName(QStringLiteral("mime:mime-type"))
                     .at(0)
                     .toElement()
                     .attribute(QStringLiteral("type")),
                 QStringLiteral("inode/directory"));
        const QDomElement application =
            ours.elementsByTagName(QStringLiteral("bookmark:application")).at(0).toElement();
        QCOMPARE(application.attribute(QStringLiteral("name")), QStringLiteral("corvask"));
        QCOMPARE(application.attribute(QStringLiteral("count")), QStringLiteral("2"));
    }

    // The desktop's list is shared with every program: one that does not parse, or a FIFO in its
    // place, is left as it is and never waited for.
    void leavesARecentFilesListItCannotReadAlone_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("does not parse") << false;
        QTest::newRow("fifo") << true;
    }
    void leavesARecentFilesListItCannotReadAlone() {
        QFETCH(bool, fifo);
        // The closing tag lacks its last character, which makes the whole text fail to parse.
        const QByteArray broken = "<xbel version=\"1.0\"><bookmark href=\"file:///x\"></xbel";
        if (fifo) {
            // mkfifo() does not make missing parent folders, so they are created first.
            QVERIFY(QDir().mkpath(QFileInfo(RecentDocuments::path()).path()));
            QCOMPARE(::mkfifo(QFile::encodeName(RecentDocuments::path()).constData(), 0600), 0);
        } else {
            writeFile(RecentDocuments::path(), broken);
        }
        RecentRepositories recents;
        recents.add(folder(QStringLiteral("/r/a")));
        // Opening a FIFO to read normally blocks until a writer comes. The limit of two minutes
        // turns such a hang into a failed check.
        QVERIFY(gitPool().waitForDone(120000));
        // Reading the FIFO here could block as well, so the test checks only that something is
        // still at the path and that it is not a regular file.
        if (fifo)
            QVERIFY(!QFileInfo(RecentDocuments::path()).isFile() &&
                    QFileInfo::exists(RecentDocuments::path()));
        else
            QCOMPARE(readFile(RecentDocuments::path()), broken);
        // Trouble with the bookmark file must not keep the folder out of the setting.
        QCOMPARE(stored(), QStringList{QStringLiteral("/r/a")});
    }
};

CORVASK_TEST_MAIN(RecentRepositoriesTest)
#include "test_recent_repositories.moc"
