#include "app/model/file_fingerprints.h"

#include <QTest>

using namespace corvask;

namespace {

DiffLine lineOf(DiffLine::Kind kind, const QString& text) {
    DiffLine line;
    line.kind = kind;
    line.text = text;
    return line;
}

FileChanges fileWith(const QString& path, const QStringList& added, const QStringList& removed) {
    FileDiff diff;
    diff.oldPath = diff.newPath = path;
    DiffHunk hunk;
    for (const QString& text : removed)
        hunk.lines.append(lineOf(DiffLine::Kind::removed, text));
    for (const QString& text : added)
        hunk.lines.append(lineOf(DiffLine::Kind::added, text));
    diff.hunks.append(hunk);
    return FileChanges(path, std::nullopt, diff);
}

} // namespace

class FileFingerprintsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A fingerprint worked out elsewhere holds for the very file it was made for and its copies, and
    // never for an edited diff under the same path.
    void aSummaryHoldsForItsVersionOnly() {
        const FileChanges file =
            fileWith(QStringLiteral("a.txt"), {QStringLiteral("new")}, {QStringLiteral("old")});
        FileFingerprints fingerprints;
        fingerprints.seed({file}, {QStringLiteral("seeded")});

        const FileChanges copy = file;
        QCOMPARE(fingerprints.of(copy), QStringLiteral("seeded"));

        FileChanges edited = file;
        edited.unstaged->hunks[0].lines.append(lineOf(DiffLine::Kind::added, QStringLiteral("more")));
        QCOMPARE(fingerprints.of(edited), edited.fingerprint());

        // The same lines read again are another version: worked out afresh, with the same result.
        const FileChanges reread =
            fileWith(QStringLiteral("a.txt"), {QStringLiteral("new")}, {QStringLiteral("old")});
        QCOMPARE(fingerprints.of(reread), reread.fingerprint());

        // A staged part, or its loss, is a change of version too.
        FileChanges staged = reread;
        staged.staged = staged.unstaged;
        QCOMPARE(fingerprints.of(staged), staged.fingerprint());
        QVERIFY(staged.fingerprint() != reread.fingerprint());
    }

    // A table made for some files holds those, as worked out, and no others.
    void aTableMadeForFilesHoldsThoseOnly() {
        const FileChanges a = fileWith(QStringLiteral("a.txt"), {QStringLiteral("x")}, {});
        const FileChanges b = fileWith(QStringLiteral("b.txt"), {QStringLiteral("y")}, {});
        FileFingerprints fingerprints;
        fingerprints.seed({a, b}, {QStringLiteral("seeded"), QStringLiteral("seeded")});
        fingerprints = FileFingerprints::madeFor({b});
        QCOMPARE(fingerprints.of(a), a.fingerprint());
        QCOMPARE(fingerprints.of(b), b.fingerprint());
    }
};

QTEST_GUILESS_MAIN(FileFingerprintsTest)
#include "test_file_fingerprints.moc"
