/*
 * Exercises OwnFile::read and OwnFile::write against real files, links, folders and FIFOs in a
 * temporary directory. Each data row names an occupant; the test puts it at the path, makes the
 * call, then inspects the disk and the returned value. The same occupant string picks both the
 * setup and the later checks, so a new row needs a branch in each place where it differs. Entries
 * moved aside are recognised by ".unreadable-" in their names.
 */
#include "kit/error.h"
#include "kit/own_file.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

using namespace corvask;

namespace {

// A file that cannot be opened and an empty file both give empty bytes, so callers compare against
// content that is not empty.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file is closed when this returns, so the bytes are on disk before the code under test looks.
// A failed open is recorded but returns from this helper only.
void writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// Gives bare names, not paths. The System flag is needed to list FIFOs and links to nothing, which
// QDir otherwise leaves out.
QStringList setAside(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.unreadable-*")},
                                  QDir::AllEntries | QDir::System | QDir::Hidden);
}

} // namespace

class OwnFileTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Whatever sits at the path, the save writes a regular file of its own there; a link's target is
    // never touched, and what was there is kept beside it.
    void writesARegularFileInPlaceOfAnythingElse_data() {
        QTest::addColumn<QString>("occupant");
        QTest::newRow("nothing") << QString();
        QTest::newRow("regular file") << QStringLiteral("file");
        QTest::newRow("link to a file") << QStringLiteral("link");
        QTest::newRow("dangling link") << QStringLiteral("dangling");
        QTest::newRow("link to a folder") << QStringLiteral("link to folder");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("fifo") << QStringLiteral("fifo");
    }
    void writesARegularFileInPlaceOfAnythingElse() {
        QFETCH(QString, occupant);
        QTemporaryDir dir;
        // The record gets a folder of its own, with link targets outside it, so that a listing of
        // "own" shows just what the save left there.
        const QString path = dir.filePath(QStringLiteral("own/record.json"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("own"))));
        const QByteArray name = QFile::encodeName(path);
        if (occupant == QLatin1String("file")) {
            writeFile(path, "old");
        } else if (occupant == QLatin1String("link")) {
            writeFile(outside, "someone else's");
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        } else if (occupant == QLatin1String("dangling")) {
            // The target is never created here, so the link points to nothing.
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        } else if (occupant == QLatin1String("link to folder")) {
            QVERIFY(QDir().mkpath(outside));
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        } else if (occupant == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/inside"), "kept");
        } else if (occupant == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        }
        // An absent or regular file is simply written or replaced; the other occupants must be
        // moved aside. So "fifo" expects one copy and a warning, while "file" expects neither.
        const bool asideExpected = !occupant.isEmpty() && occupant != QLatin1String("file");
        // This has to come before the save. Qt also fails the test if an announced message never
        // arrives, so it checks the warning as well as silencing it.
        if (asideExpected)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("moved it to .*unreadable-")));

        const std::optional<QString> copy = OwnFile::write(path, "new");

        struct stat status {};
        // lstat looks at the entry itself. With stat, a link still in place would pass as the
        // regular file it points to.
        QCOMPARE(::lstat(name.constData(), &status), 0);
        QVERIFY(S_ISREG(status.st_mode));
        // The mask drops the file type bits. The mode must be 0600 for the "file" row too, where
        // the old file was made with default permissions.
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        QCOMPARE(readFile(path), QByteArray("new"));
        const QStringList aside = setAside(dir.filePath(QStringLiteral("own")));
        QCOMPARE(aside.size(), asideExpected ? 1 : 0);
        // The save returns the full path of the copy, or nothing if it moved nothing. Reading the
        // first entry relies on the size check just above.
        QCOMPARE(copy, asideExpected ? std::optional(dir.filePath(QStringLiteral("own/")) + aside.at(0))
                                     : std::nullopt);
        // These three checks show that the save did not go through the link: the target keeps its
        // bytes, stays absent, or stays an empty folder.
        if (occupant == QLatin1String("link")) QCOMPARE(readFile(outside), QByteArray("someone else's"));
        if (occupant == QLatin1String("dangling")) QVERIFY(!QFileInfo::exists(outside));
        if (occupant == QLatin1String("link to folder")) QVERIFY(QDir(outside).isEmpty());
        if (occupant == QLatin1String("folder"))
            QCOMPARE(readFile(dir.filePath(QStringLiteral("own/")) + aside.at(0) + QStringLiteral("/inside")),
                     QByteArray("kept"));
        // Nothing of the save is left behind.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("own")))
                     .entryList(QDir::Hidden | QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                     .size(),
                 1 + aside.size());
    }

    // A read gives a regular file's bytes; anything else at the path is moved aside as it is, and the
    // next save neither writes over it nor moves it again.
    void readSetsAsideWhatItCannotRead_data() {
        QTest::addColumn<QString>("occupant");
        // The text expected in parentheses in the warning. An empty reason means that nothing is
        // moved aside.
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("regular file") << QStringLiteral("file") << QString();
        // Reading follows a link to a regular file and leaves it in place, whereas a save replaces
        // such a link.
        QTest::newRow("link to a file") << QStringLiteral("link") << QString();
        QTest::newRow("too large") << QStringLiteral("large") << QStringLiteral("larger than 16 bytes");
        QTest::newRow("fifo") << QStringLiteral("fifo") << QStringLiteral("a FIFO");
        QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("a folder");
        QTest::newRow("link to a folder")
            << QStringLiteral("link to folder") << QStringLiteral("a symbolic link to a folder");
        QTest::newRow("dangling link")
            << QStringLiteral("dangling") << QStringLiteral("a symbolic link to nothing");
        QTest::newRow("unreadable") << QStringLiteral("unreadable") << QStringLiteral("could not be read");
    }
    void readSetsAsideWhatItCannotRead() {
        QFETCH(QString, occupant);
        QFETCH(QString, reason);
        // Permission bits do not stop root from reading, so this row could not produce its failure
        // there.
        if (occupant == QLatin1String("unreadable") && ::geteuid() == 0) QSKIP("root reads any file");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("corvask.conf"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        const QByteArray name = QFile::encodeName(path);
        // One byte over the limit of 16 passed to the read below; "kept", at 4 bytes, is well
        // within it.
        const QByteArray large(17, 'x');
        if (occupant == QLatin1String("file") || occupant == QLatin1String("unreadable")) {
            writeFile(path, "kept");
            // Takes away all permissions. The file can still be moved, because renaming depends on
            // the folder's permissions.
            if (occupant == QLatin1String("unreadable")) QVERIFY(QFile::setPermissions(path, {}));
        } else if (occupant == QLatin1String("link")) {
            writeFile(outside, "kept");
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        } else if (occupant == QLatin1String("large")) {
            writeFile(path, large);
        } else if (occupant == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (occupant == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
            writeFile(path + QStringLiteral("/inside"), "kept");
        } else if (occupant == QLatin1String("link to folder")) {
            QVERIFY(QDir().mkpath(outside));
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        } else if (occupant == QLatin1String("dangling")) {
            QCOMPARE(::symlink(QFile::encodeName(outside).constData(), name.constData()), 0);
        }
        // The outer parentheses are escaped to match literally. The reason goes into the pattern
        // as it is, so its text must stay free of regular expression characters.
        if (!reason.isEmpty())
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("\\(") + reason +
                                                    QStringLiteral("\\); moved it to .*unreadable-")));

        const OwnFile::Reading reading = OwnFile::read(path, 16);

        if (reason.isEmpty()) {
            // A missing file is no error: it gives no bytes, no copy and no warning.
            QCOMPARE(reading.bytes, occupant.isEmpty() ? std::nullopt : std::optional(QByteArray("kept")));
            QCOMPARE(reading.copy, std::nullopt);
            QCOMPARE(setAside(dir.path()).size(), 0);
            return;
        }
        QCOMPARE(reading.bytes, std::nullopt);
        QVERIFY(reading.copy);
        // Exactly one entry was set aside, and it is the one the read reported.
        QCOMPARE(setAside(dir.path()), QStringList{QFileInfo(*reading.copy).fileName()});
        QVERIFY(QFileInfo(*reading.copy).fileName().startsWith(QStringLiteral("corvask.conf.unreadable-")));
        // exists() follows links and is false for one that points to nothing, so the link itself
        // has to be ruled out separately.
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink());
        if (occupant == QLatin1String("large")) QCOMPARE(readFile(*reading.copy), large);
        if (occupant == QLatin1String("folder"))
            QCOMPARE(readFile(*reading.copy + QStringLiteral("/inside")), QByteArray("kept"));
        // The link itself was moved, not the folder it points to.
        if (occupant.contains(QLatin1String("link"))) QVERIFY(QFileInfo(*reading.copy).isSymLink());
        if (occupant == QLatin1String("unreadable")) {
            // The copy has no permissions left, so the owner's read access is restored before its
            // content can be compared.
            QVERIFY(QFile::setPermissions(*reading.copy, QFile::ReadOwner));
            QCOMPARE(readFile(*reading.copy), QByteArray("kept"));
        }

        // Nothing is left to move: the next read finds no file, the save makes a new one.
        QCOMPARE(OwnFile::read(path, 16).bytes, std::nullopt);
        QCOMPARE(OwnFile::write(path, "new"), std::nullopt);
        QCOMPARE(readFile(path), QByteArray("new"));
        // Still the one copy from the first read: neither the second read nor the save added
        // another.
        QCOMPARE(setAside(dir.path()).size(), 1);
    }

    // A save that cannot be made says which file and what to do, and leaves what was there as it was.
    void failedSaveNamesTheFileAndKeepsTheOld_data() {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("read-only file") << QStringLiteral("read-only");
        QTest::newRow("a file where the folder goes") << QStringLiteral("file for folder");
    }
    void failedSaveNamesTheFileAndKeepsTheOld() {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("record.json"));
        if (blocker == QLatin1String("read-only")) {
            writeFile(path, "old");
            // Takes write permission from the file alone; its folder stays writable.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else {
            // "data" is a regular file, so no folder of that name can be made to hold the record.
            writeFile(dir.filePath(QStringLiteral("data")), "old");
            path = dir.filePath(QStringLiteral("data/record.json"));
        }
        try {
            OwnFile::write(path, "new");
            // Reached only if the save did not throw, which is itself the failure.
            QFAIL("saved");
        } catch (const Error& error) {
            QVERIFY2(error.errorDescription().startsWith(QStringLiteral("Could not save ") + path),
                     qPrintable(error.errorDescription()));
            QVERIFY(error.errorDescription().contains(QStringLiteral("the next change saves it again")));
        }
        if (blocker == QLatin1String("read-only"))
            QCOMPARE(readFile(path), QByteArray("old"));
        else
            QCOMPARE(readFile(dir.filePath(QStringLiteral("data"))), QByteArray("old"));
        // A save that fails must not have moved anything aside either.
        QCOMPARE(setAside(dir.path()).size(), 0);
    }
};

CORVASK_TEST_MAIN(OwnFileTest)
#include "test_own_file.moc"
