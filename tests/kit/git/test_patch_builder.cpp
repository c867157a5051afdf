/*
 * Checks that a file diff, a set of selected lines and a direction give the exact text of a patch
 * holding only those lines. Small helpers build the diff records, and linePatches_data feeds its
 * rows to linePatches, which compares whole patches, headers and counts included. The remaining
 * slots cover the line sets used as selections, patches made from an edited hunk, the text written
 * by the records themselves and the JSON form of a line reference.
 */
#include "kit/git/patch_builder.h"
#include "support/diff_records.h"
#include "support/isolation.h"

using namespace corvask;
using namespace corvask::testing;

namespace {

using Direction = PatchBuilder::Direction;

// Both paths default to "f", so a case names them only when the path itself matters, as in a
// rename.
FileDiff diffOf(FileDiff::Status status, QList<DiffHunk> hunks, const QString& oldPath = QStringLiteral("f"),
                const QString& newPath = QStringLiteral("f")) {
    FileDiff diff;
    diff.oldPath = oldPath;
    diff.newPath = newPath;
    diff.status = status;
    diff.hunks = std::move(hunks);
    return diff;
}

// a, -b, -c, +B, +C, d at line 3
DiffHunk replacement(int start) {
    // Selections below refer to lines by index in this list: 0 is a, 1 and 2 are the removed b and
    // c, 3 and 4 the added B and C, 5 is d. Changing the order changes what those cases select.
    return hunk(start, 4, start, 4,
                {contextLine(QStringLiteral("a"), start, start), removedLine(QStringLiteral("b"), start + 1),
                 removedLine(QStringLiteral("c"), start + 2), addedLine(QStringLiteral("B"), start + 1),
                 addedLine(QStringLiteral("C"), start + 2),
                 contextLine(QStringLiteral("d"), start + 3, start + 3)});
}

const QString plainHeader = QStringLiteral("diff --git a/f b/f\n--- a/f\n+++ b/f\n");

} // namespace

// QFETCH and addColumn pass values through QVariant, which needs these types declared, at global
// scope and before the test class uses them.
Q_DECLARE_METATYPE(FileDiff)
Q_DECLARE_METATYPE(LineSelection)
Q_DECLARE_METATYPE(Direction)

class PatchBuilderTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void linePatches_data() {
        QTest::addColumn<FileDiff>("diff");
        QTest::addColumn<LineSelection>("selection");
        QTest::addColumn<Direction>("direction");
        QTest::addColumn<QString>("expected"); // empty: no patch

        // Forward keeps the old side whole: unselected removals turn into context and unselected
        // additions vanish. Reverse keeps the new side whole, the other way round. Selecting only
        // B thus gives 4 to 5 lines forward (a b c d gains B), but 3 to 4 in reverse (a C d gains
        // B).
        const FileDiff modified = diffOf(FileDiff::Status::modified, {replacement(3)});
        QTest::newRow("one added line, forward")
            << modified << LineSelection{{0, 3}} << Direction::forward
            << plainHeader + QStringLiteral("@@ -3,4 +3,5 @@\n a\n b\n c\n+B\n d\n");
        QTest::newRow("one added line, reverse")
            << modified << LineSelection{{0, 3}} << Direction::reverse
            << plainHeader + QStringLiteral("@@ -3,3 +3,4 @@\n a\n+B\n C\n d\n");
        QTest::newRow("one removed line, reverse")
            << modified << LineSelection{{0, 2}} << Direction::reverse
            << plainHeader + QStringLiteral("@@ -3,5 +3,4 @@\n a\n-c\n B\n C\n d\n");
        QTest::newRow("nothing selected") << modified << LineSelection{} << Direction::forward << QString();
        QTest::newRow("only context and missing lines")
            << modified << LineSelection{{0, 0}, {0, 5}, {1, 1}, {0, 9}} << Direction::forward << QString();

        const FileDiff three =
            diffOf(FileDiff::Status::modified, {replacement(3), replacement(20), replacement(40)});
        QTest::newRow("third hunk keeps its own starts")
            << three << LineSelection{{2, 1}} << Direction::forward
            << plainHeader + QStringLiteral("@@ -40,4 +40,3 @@\n a\n-b\n c\n d\n");
        // The first hunk adds a line, yet the second still starts at +20 and not +21: starts are
        // copied from the diff, and only the counts are worked out again.
        QTest::newRow("selection over two hunks")
            << three << LineSelection{{0, 4}, {1, 1}} << Direction::forward
            << plainHeader +
                   QStringLiteral("@@ -3,4 +3,5 @@\n a\n b\n c\n+C\n d\n@@ -20,4 +20,3 @@\n a\n-b\n c\n d\n");

        const FileDiff lastLines =
            diffOf(FileDiff::Status::modified, {hunk(1, 2, 1, 2,
                                                     {contextLine(QStringLiteral("x"), 1, 1),
                                                      withoutNewline(removedLine(QStringLiteral("old"), 2)),
                                                      withoutNewline(addedLine(QStringLiteral("new"), 2))})});
        // A kept last line that another line follows gains its line feed.
        QTest::newRow("last line without line feed, forward")
            << lastLines << LineSelection{{0, 2}} << Direction::forward
            << plainHeader +
                   QStringLiteral("@@ -1,2 +1,3 @@\n x\n-old\n\\ No newline at end of file\n+old\n+new\n"
                                  "\\ No newline at end of file\n");
        // The unselected "new" becomes context and stays last, so it keeps the marker. The removed
        // "old" now has a line after it and loses its own. Old side x, old, new makes 3; new side
        // x, new makes 2.
        QTest::newRow("last line without line feed, reverse")
            << lastLines << LineSelection{{0, 1}} << Direction::reverse
            << plainHeader +
                   QStringLiteral("@@ -1,3 +1,2 @@\n x\n-old\n new\n\\ No newline at end of file\n");

        const FileDiff added = diffOf(
            FileDiff::Status::added,
            {hunk(0, 0, 1, 2, {addedLine(QStringLiteral("1"), 1), addedLine(QStringLiteral("2"), 2)})});
        // With every line selected the patch still creates the file, so applying it in reverse
        // removes the file.
        QTest::newRow("whole new file, reverse")
            << added << LineSelection{{0, 0}, {0, 1}} << Direction::reverse
            << QStringLiteral("diff --git a/f b/f\nnew file mode 100644\n--- /dev/null\n+++ b/f\n@@ -0,0 "
                              "+1,2 @@\n+1\n+2\n");
        QTest::newRow("part of a new file, reverse")
            << added << LineSelection{{0, 0}} << Direction::reverse
            << plainHeader + QStringLiteral("@@ -0,1 +1,2 @@\n+1\n 2\n");
        QTest::newRow("part of a new file, forward")
            << added << LineSelection{{0, 1}} << Direction::forward
            << QStringLiteral(
                   "diff --git a/f b/f\nnew file mode 100644\n--- /dev/null\n+++ b/f\n@@ -0,0 +1,1 @@\n+2\n");

        FileDiff deleted = diffOf(
            FileDiff::Status::deleted,
            {hunk(1, 2, 0, 0, {removedLine(QStringLiteral("1"), 1), removedLine(QStringLiteral("2"), 2)})});
        // The deletion header carries this mode. The added file above sets none and gets 100644.
        deleted.oldMode = QStringLiteral("100755");
        QTest::newRow("part of a deleted file, reverse")
            << deleted << LineSelection{{0, 0}} << Direction::reverse
            << QStringLiteral("diff --git a/f b/f\ndeleted file mode 100755\n--- a/f\n+++ /dev/null\n@@ -1,1 "
                              "+0,0 @@\n-1\n");
        QTest::newRow("part of a deleted file, forward")
            << deleted << LineSelection{{0, 0}} << Direction::forward
            << plainHeader + QStringLiteral("@@ -1,2 +0,1 @@\n-1\n 2\n");

        const FileDiff renamed =
            diffOf(FileDiff::Status::renamed, {replacement(3)}, QStringLiteral("old"), QStringLiteral("new"));
        QTest::newRow("rename, forward")
            << renamed << LineSelection{{0, 1}} << Direction::forward
            << QStringLiteral("diff --git a/old b/new\nrename from old\nrename to new\n--- a/old\n+++ b/new\n"
                              "@@ -3,4 +3,3 @@\n a\n-b\n c\n d\n");
        // In reverse both sides use the new path and the rename lines are left out, so undoing one
        // line does not undo the rename.
        QTest::newRow("rename, reverse")
            << renamed << LineSelection{{0, 1}} << Direction::reverse
            << QStringLiteral(
                   "diff --git a/new b/new\n--- a/new\n+++ b/new\n@@ -3,5 +3,4 @@\n a\n-b\n B\n C\n d\n");
    }

    void linePatches() {
        QFETCH(FileDiff, diff);
        QFETCH(LineSelection, selection);
        QFETCH(Direction, direction);
        QFETCH(QString, expected);
        const std::optional<QString> patch = PatchBuilder::patch(diff, selection, direction);
        if (expected.isEmpty())
            QCOMPARE(patch, std::nullopt);
        else
            QCOMPARE(patch.value_or(QStringLiteral("<none>")), expected);
    }

    // Only changed lines are collected, so context at 0 and 5 is absent. Indexes just outside the
    // range, -1 and 2 for two hunks, give an empty set. Two hunks of four changes make 8.
    void lineSets() {
        const FileDiff diff = diffOf(FileDiff::Status::modified, {replacement(3), replacement(20)});
        QCOMPARE(PatchBuilder::hunkLines(1, diff), (LineSelection{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
        QCOMPARE(PatchBuilder::hunkLines(-1, diff), LineSelection());
        QCOMPARE(PatchBuilder::hunkLines(2, diff), LineSelection());
        QCOMPARE(PatchBuilder::allLines(diff).size(), 8);
    }

    void editedHunks() {
        const FileDiff diff = diffOf(FileDiff::Status::modified, {replacement(3), replacement(20)});
        const QStringList oldSide{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                  QStringLiteral("d")};
        // Text equal to the old side of the hunk changes nothing, so there is no patch. A hunk
        // index past the end and an added file give none either.
        QCOMPARE(PatchBuilder::editedHunkPatch(diff, 1, oldSide), std::nullopt);
        QCOMPARE(PatchBuilder::editedHunkPatch(diff, 2, {QStringLiteral("x")}), std::nullopt);
        QCOMPARE(PatchBuilder::editedHunkPatch(diffOf(FileDiff::Status::added, {replacement(3)}), 0, {}),
                 std::nullopt);
        // The whole old side is removed and the whole edited text added, even the unchanged a and
        // d. The additions B and C of the diff play no part.
        QCOMPARE(PatchBuilder::editedHunkPatch(
                     diff, 1, {QStringLiteral("a"), QStringLiteral("beta"), QStringLiteral("d")}),
                 plainHeader + QStringLiteral("@@ -20,4 +20,3 @@\n-a\n-b\n-c\n-d\n+a\n+beta\n+d\n"));

        const FileDiff noNewline =
            diffOf(FileDiff::Status::modified, {hunk(1, 1, 1, 1,
                                                     {withoutNewline(removedLine(QStringLiteral("x"), 1)),
                                                      withoutNewline(addedLine(QStringLiteral("y"), 1))})});
        // The old line must keep its marker to match the file, while the edited text is written
        // with a line feed.
        QCOMPARE(PatchBuilder::editedHunkPatch(noNewline, 0, {QStringLiteral("z")}),
                 plainHeader + QStringLiteral("@@ -1,1 +1,1 @@\n-x\n\\ No newline at end of file\n+z\n"));
    }

    void recordWriters() {
        // A count of 1 is written out, and section text follows the closing @@ after one space.
        QCOMPARE(hunk(1, 1, 1, 1, {}).header(), QStringLiteral("@@ -1,1 +1,1 @@"));
        QCOMPARE(hunk(3, 4, 5, 6, {}, QStringLiteral("int main()")).header(),
                 QStringLiteral("@@ -3,4 +5,6 @@ int main()"));

        FileDiff added = diffOf(FileDiff::Status::added,
                                {hunk(0, 0, 1, 1, {withoutNewline(addedLine(QStringLiteral("x"), 1))})},
                                QStringLiteral("a b"), QStringLiteral("a b"));
        // The record's own patch text starts at the name lines, without a "diff --git" line, and a
        // space in the path is not quoted.
        QCOMPARE(
            added.patch(),
            QStringLiteral("--- /dev/null\n+++ b/a b\n@@ -0,0 +1,1 @@\n+x\n\\ No newline at end of file\n"));
        FileDiff binary = diffOf(FileDiff::Status::deleted, {});
        binary.isBinary = true;
        QCOMPARE(binary.patch(), QStringLiteral("--- a/f\n+++ /dev/null\n"));
    }

    void lineRefCoding() {
        const LineRef ref{2, 7};
        QCOMPARE(ref.toJson(), QJsonObject({{QStringLiteral("hunk"), 2}, {QStringLiteral("line"), 7}}));
        QCOMPARE(LineRef::fromJson(ref.toJson()), ref);
        QCOMPARE(LineRef::fromJson(QJsonObject({{QStringLiteral("hunk"), 2}})), std::nullopt);
    }
};

CORVASK_TEST_MAIN(PatchBuilderTest)
#include "test_patch_builder.moc"
