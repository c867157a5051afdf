/*
 * Supplies data rows for kinds of file system entry and creates the chosen kind at a path. A test
 * adds the rows in its data function, fetches the number and casts it back to FileKind for
 * makeFileKind.
 */
#include "support/file_kinds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

namespace corvask::testing {

void addFileKindRows() {
    QTest::addColumn<int>("kind");
    QTest::newRow("regular file") << int(FileKind::regular);
    QTest::newRow("FIFO") << int(FileKind::fifo);
    QTest::newRow("directory") << int(FileKind::directory);
    QTest::newRow("link to the zero device") << int(FileKind::deviceLink);
    QTest::newRow("link to a FIFO") << int(FileKind::fifoLink);
}

// Nothing may exist at the path yet, or making a FIFO or link there fails. The content is used for
// a regular file only.
void makeFileKind(const QString& path, FileKind kind, const QByteArray& content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The FIFO behind a link sits beside it, so it shows up in listings of that folder.
    const QString target = path + QStringLiteral("-target");
    switch (kind) {
    case FileKind::regular: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        break;
    }
    case FileKind::fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case FileKind::directory:
        QVERIFY(QDir().mkpath(path));
        break;
    case FileKind::deviceLink:
        // Reading through this link never reaches an end.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        break;
    case FileKind::fifoLink:
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        QVERIFY(QFile::link(target, path));
        break;
    }
}

} // namespace corvask::testing
