/*
 * Checks how the body of one changed file gets picked and worded. Most of the work is a table:
 * each row pairs a file and a set of facts with the kind, text and unfold key that
 * DiffBody::choose must return, and many rows meet several rules at once so that they pin the
 * order of the rules. The files are built in memory by small helpers, with no repository behind
 * them. The remaining tests cover the split width, the canvas width, the part labels and the texts
 * for parts without lines.
 */
#include "app/views/review/diff_body.h"
#include "kit/git/display_columns.h"
#include "kit/git/file_changes.h"

#include <QTest>

using namespace corvask;

// Lets Kind travel through a QTest column and QFETCH. The macro has to stand outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(corvask::DiffBody::Kind)

namespace {

// A diff of `added` added and `context` context lines in one hunk.
FileDiff diffOf(int added, int context = 0, const QString& path = QStringLiteral("a.txt")) {
    // Both counts at zero still give one hunk with no lines, not a diff without hunks.
    FileDiff diff;
    diff.oldPath = diff.newPath = path;
    DiffHunk hunk;
    for (int i = 0; i < added + context; ++i)
        hunk.lines.append(DiffLine{.text = QStringLiteral("x"),
                                   .kind = i < added ? DiffLine::Kind::added : DiffLine::Kind::context});
    diff.hunks.append(hunk);
    return diff;
}

// The diff goes into the unstaged part; the staged one stays empty.
FileChanges plain(const QString& path = QStringLiteral("a.txt"), int added = 3) {
    return FileChanges(path, std::nullopt, diffOf(added, 0, path));
}

// Kept out of the QTest table, which carries just an index, so neither FileChanges nor Facts has
// to be a metatype.
struct Case {
    FileChanges file;
    DiffBody::Facts facts;
};

} // namespace

class DiffBodyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void choosesTheFirstRuleThatHolds_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<DiffBody::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unfolds");
        // Row indexes count from zero, so the list must start out empty.
        cases.clear();
        // The index is taken after the append: the first row makes the size 1 and stores 0. A row
        // that leaves out text or unfolds still asserts that both come back empty.
        auto row = [&](const char* name, FileChanges file, DiffBody::Facts facts, DiffBody::Kind kind,
                       const QString& text = {}, const QString& unfolds = {}) {
            cases.append({std::move(file), std::move(facts)});
            QTest::newRow(name) << int(cases.size() - 1) << kind << text << unfolds;
        };
        using K = DiffBody::Kind;
        const QString viewedText = QStringLiteral("Viewed. Click to show the diff again.");
        const QString generatedText = QStringLiteral("Generated file. Click to show the diff.");
        // One line over the default threshold of 1500, so this file is folded unless an earlier
        // rule wins.
        const FileChanges big(QStringLiteral("a.txt"), std::nullopt, diffOf(1501));

        row("collapsed beats every fold", big, {.collapsed = true, .viewed = true, .generated = true},
            K::none);
        // A file listed by name alone: an empty part would read as "Empty file." or as only a mode
        // change, and a viewed mark cannot be matched yet.
        FileDiff added = diffOf(0);
        // Drops the one empty hunk that diffOf(0) leaves behind.
        added.hunks.clear();
        added.status = FileDiff::Status::added;
        FileChanges named(QStringLiteral("a.txt"), std::nullopt, added);
        named.linesRead = false;
        const QString loading = QStringLiteral("Loading the diff\u2026");
        row("collapsed holds before the lines are read", named, {.collapsed = true}, K::none);
        row("lines not read yet beat every other rule", named, {.viewed = true, .generated = true},
            K::placeholder, loading);
        // Carries a conflict record but no diff part, so the row proves that the unread state wins
        // over the conflict view.
        FileChanges namedConflict(QStringLiteral("c.txt"), std::nullopt, std::nullopt, false,
                                  QStringLiteral("Conflicted"), ConflictedFile{QStringLiteral("c.txt")});
        namedConflict.linesRead = false;
        row("a conflict listed before its texts are read", namedConflict, {}, K::placeholder, loading);
        row("viewed comes before generated", plain(), {.viewed = true, .generated = true}, K::viewedNotice,
            viewedText, QStringLiteral("viewed:a.txt"));
        // Each fold has its own key, the rule's name plus the path. Unfolding the viewed notice
        // therefore reveals the generated one instead of the diff.
        row("generated once viewed is unfolded", plain(),
            {.viewed = true, .generated = true, .expanded = {QStringLiteral("viewed:a.txt")}},
            K::generatedNotice, generatedText, QStringLiteral("generated:a.txt"));
        row("both unfolded shows the diff", plain(),
            {.viewed = true,
             .generated = true,
             .expanded = {QStringLiteral("viewed:a.txt"), QStringLiteral("generated:a.txt")}},
            K::sections);
        // Shares its reason with the next row, so the extension alone makes the difference, and
        // upper case must match too.
        row("a binary image",
            FileChanges(QStringLiteral("p.PNG"), {}, {}, false, QStringLiteral("Binary file")), {}, K::image);
        row("a binary file that is not an image",
            FileChanges(QStringLiteral("p.bin"), {}, {}, false, QStringLiteral("Binary file")), {},
            K::placeholder, QStringLiteral("Binary file. Changes are listed but not shown."));
        row("a too large file",
            FileChanges(QStringLiteral("p.txt"), {}, {}, false, QStringLiteral("Too large")), {},
            K::placeholder, QStringLiteral("Too large. Changes are listed but not shown."));
        // Has both a drawable line and a record: outside review mode the record wins, in review
        // mode the diff does.
        const FileChanges recorded(QStringLiteral("c.txt"), std::nullopt, diffOf(1), false, std::nullopt,
                                   ConflictedFile{QStringLiteral("c.txt")});
        row("a conflict record", recorded, {}, K::conflictView);
        row("a conflict record in review mode shows the diff", recorded, {.showsReviewPart = true},
            K::sections);
        FileDiff combined = diffOf(0);
        combined.hunks.clear();
        // The flag marks the conflict here, with no ConflictedFile to build a conflict view from.
        combined.isConflicted = true;
        const FileChanges unmerged(QStringLiteral("c.txt"), std::nullopt, combined);
        row("a combined diff without a record", unmerged, {}, K::conflictPlaceholder,
            QStringLiteral("Conflicted. Changes are listed but not shown."));
        row("a combined diff in review mode", unmerged, {.showsReviewPart = true}, K::sections);
        row("exactly the threshold is drawn",
            FileChanges(QStringLiteral("a.txt"), std::nullopt, diffOf(1500)), {}, K::sections);
        // The key is the bare path, without a prefix, so it stays distinct from the viewed and
        // generated keys.
        row("one line more is folded", big, {}, K::largeDiff,
            QStringLiteral("Large diff (1501 lines). Click to load it."), QStringLiteral("a.txt"));
        // 200 staged plus 800 added and 600 context lines make 1600. Neither part passes 1500
        // alone (200 and 1400), so the sum must be what is compared.
        row("context lines count, both parts add up",
            FileChanges(QStringLiteral("a.txt"), diffOf(200), diffOf(800, 600)), {}, K::largeDiff,
            QStringLiteral("Large diff (1600 lines). Click to load it."), QStringLiteral("a.txt"));
        row("an expanded large diff", big, {.expanded = {QStringLiteral("a.txt")}}, K::sections);
        row("a lower threshold", plain(), {.collapseLines = 2}, K::largeDiff,
            QStringLiteral("Large diff (3 lines). Click to load it."), QStringLiteral("a.txt"));
        row("unwrapped lines use the canvas", plain(), {.wrapLines = false}, K::canvas);
        // Differs from the row above only in split, which overrules the wish for unwrapped lines.
        row("side by side always wraps", plain(), {.wrapLines = false, .split = true}, K::sections);
    }
    void choosesTheFirstRuleThatHolds() {
        QFETCH(int, index);
        QFETCH(DiffBody::Kind, kind);
        QFETCH(QString, text);
        QFETCH(QString, unfolds);
        const DiffBody body = DiffBody::choose(cases[index].file, cases[index].facts);
        QCOMPARE(body.kind, kind);
        QCOMPARE(body.text, text);
        QCOMPARE(body.unfolds, unfolds);
    }

    // The width limit is inclusive, and no width splits the view when the first argument is false.
    void splitsFromNineHundredPixels() {
        QVERIFY(!DiffBody::split(true, 899));
        QVERIFY(DiffBody::split(true, 900));
        QVERIFY(!DiffBody::split(false, 2000));
    }

    // The width is the widest line's columns times the character width, plus a fixed 142. The tab
    // fills 4 columns, so "ab" ends at 6 and 6 * 7 + 142 = 184; the two wide characters take 2
    // each, so 5 * 8 + 142 = 182. A file without parts keeps just the 142.
    void measuresTheCanvasByDisplayColumns() {
        FileDiff staged = diffOf(1);
        staged.hunks[0].lines[0].text = QStringLiteral("\tab"); // 6 columns
        FileDiff unstaged = diffOf(1);
        unstaged.hunks[0].lines[0].text = QStringLiteral("\u4e2d\u6587x"); // 5 columns
        QCOMPARE(DiffBody::canvasWidth(FileChanges(QStringLiteral("a"), staged, unstaged), 7.0),
                 6 * 7.0 + 142);
        QCOMPARE(DiffBody::canvasWidth(FileChanges(QStringLiteral("a"), std::nullopt, unstaged), 8.0),
                 5 * 8.0 + 142);
        QCOMPARE(DiffBody::canvasWidth(FileChanges(QStringLiteral("a")), 8.0), 142.0);
    }

    void labelsAndEmptyParts() {
        QVERIFY(DiffBody::showsPartLabel(DiffPart::staged, 1));
        QVERIFY(!DiffBody::showsPartLabel(DiffPart::unstaged, 1));
        QVERIFY(DiffBody::showsPartLabel(DiffPart::unstaged, 2));
        QVERIFY(!DiffBody::showsPartLabel(DiffPart::review, 1));
        // Added status decides the text even with the flag on; for other files the flag adds
        // whitespace as a possible cause.
        FileDiff added;
        added.status = FileDiff::Status::added;
        QCOMPARE(DiffBody::emptyPartText(added, true), QStringLiteral("Empty file."));
        QCOMPARE(DiffBody::emptyPartText(FileDiff{}, true),
                 QStringLiteral("Only whitespace or the file mode changed."));
        QCOMPARE(DiffBody::emptyPartText(FileDiff{}, false),
                 QStringLiteral("Only the file mode or name changed."));
    }

  private:
    // Filled by the data function and read by the test through the row's index; both run on the
    // same object.
    QList<Case> cases;
};

QTEST_GUILESS_MAIN(DiffBodyTest)
#include "test_diff_body.moc"
