#include "app/model/file_summaries.h"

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

const FileSummaries::Summary seeded{QStringLiteral("seeded"), {70, 90}};

} // namespace

class FileSummariesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // A summary worked out elsewhere holds for the very file it was made for and its copies, and never
    // for an edited diff under the same path.
    void aSummaryHoldsForItsVersionOnly() {
        const FileChanges file =
            fileWith(QStringLiteral("a.txt"), {QStringLiteral("new")}, {QStringLiteral("old")});
        FileSummaries summaries;
        summaries.seed({file}, {seeded});

        const FileChanges copy = file;
        QCOMPARE(summaries.fingerprint(copy), QStringLiteral("seeded"));
        QCOMPARE(summaries.lineCounts(copy), std::pair(70, 90));

        FileChanges edited = file;
        edited.unstaged->hunks[0].lines.append(lineOf(DiffLine::Kind::added, QStringLiteral("more")));
        QCOMPARE(summaries.fingerprint(edited), edited.fingerprint());
        QCOMPARE(summaries.lineCounts(edited), std::pair(2, 1));

        // The same lines read again are another version: worked out afresh, with the same result.
        const FileChanges reread =
            fileWith(QStringLiteral("a.txt"), {QStringLiteral("new")}, {QStringLiteral("old")});
        QCOMPARE(summaries.fingerprint(reread), reread.fingerprint());
        QCOMPARE(summaries.lineCounts(reread), std::pair(1, 1));

        // A staged part, or its loss, is a change of version too.
        FileChanges staged = reread;
        staged.staged = staged.unstaged;
        QCOMPARE(summaries.fingerprint(staged), staged.fingerprint());
        QVERIFY(staged.fingerprint() != reread.fingerprint());
        QCOMPARE(summaries.lineCounts(staged), std::pair(2, 2));
    }

    // A table made for some files holds those, as counted one by one, and no others.
    void aTableMadeForFilesHoldsThoseOnly() {
        const FileChanges a = fileWith(QStringLiteral("a.txt"), {QStringLiteral("x")}, {});
        const FileChanges b = fileWith(QStringLiteral("b.txt"), {QStringLiteral("y")}, {QStringLiteral("z")});
        FileChanges both = fileWith(QStringLiteral("c.txt"), {QStringLiteral("u"), QStringLiteral("v")}, {});
        both.staged = fileWith(QStringLiteral("c.txt"), {}, {QStringLiteral("w")}).unstaged;
        FileSummaries summaries;
        summaries.seed({a, b}, {seeded, seeded});
        summaries = FileSummaries::madeFor({b, both, FileChanges(QStringLiteral("empty"))});
        QCOMPARE(summaries.fingerprint(a), a.fingerprint());
        QCOMPARE(summaries.lineCounts(a), std::pair(1, 0));
        for (const FileChanges& file : {b, both, FileChanges(QStringLiteral("empty"))}) {
            QCOMPARE(summaries.fingerprint(file), file.fingerprint());
            QCOMPARE(summaries.lineCounts(file), std::pair(file.additions(), file.deletions()));
        }
        QCOMPARE(summaries.lineCounts(both), std::pair(2, 1));
    }
};

QTEST_GUILESS_MAIN(FileSummariesTest)
#include "test_file_summaries.moc"
