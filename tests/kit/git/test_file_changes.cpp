/*
 * Checks what a file's changes derive from their diffs: the fingerprint, the stage state and line
 * counts, the conflict flag, and equality with hashing. The helpers build one small diff, and the
 * tests alter copies of it or place it on the staged or unstaged side, then compare the outcome.
 * Fingerprint and equality differ in reach: a missing final newline leaves the fingerprint alone
 * but makes two values unequal.
 */
#include "kit/git/file_changes.h"
#include "kit/git/fnv1a.h"
#include "support/diff_records.h"
#include "support/isolation.h"

#include <QSet>

using namespace corvask;
using namespace corvask::testing;

namespace {

// The line counts in the hunk are fixed at 2 and 2, which fits sample(): context plus removed line
// on the old side, context plus added line on the new side. Other lines passed in need to fit
// these counts too.
FileDiff diffWith(QList<DiffLine> lines, int start = 1) {
    FileDiff diff;
    diff.oldPath = QStringLiteral("old.txt");
    diff.newPath = QStringLiteral("new.txt");
    diff.hunks = {hunk(start, 2, start, 2, std::move(lines))};
    return diff;
}

// Holds exactly one added and one removed line, which stageStateAndCounts relies on. The start
// moves all numbers together: sample(40) has its context at 40 and both changes at 41.
FileDiff sample(int start = 1) {
    return diffWith({contextLine(QStringLiteral("same"), start, start),
                     addedLine(QStringLiteral("in"), start + 1),
                     removedLine(QStringLiteral("out"), start + 1)},
                    start);
}

} // namespace

class FileChangesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fingerprintFollowsOnlyTheVisibleChange() {
        const FileChanges base(QStringLiteral("new.txt"), sample());
        // Paths, markers and texts of staged then unstaged, in that order, then the reason.
        std::uint64_t state = Fnv1a::offsetBasis;
        // The file names come from the diff's oldPath and newPath. The context line "same" is not
        // mixed in, and neither are line numbers.
        for (const char* text : {"old.txt", "new.txt", "+", "in", "-", "out"})
            Fnv1a::mix(QString::fromUtf8(text), state);
        QCOMPARE(base.fingerprint(), Fnv1a::hex(state));

        // Everything altered on this value lies outside the key: the file's own path, line
        // numbers, the untracked flag, context text, the newline mark, the section and the
        // conflict. A key stored for a change therefore still matches after the change has moved
        // within its file.
        FileChanges moved(QStringLiteral("elsewhere"), sample(40), std::nullopt, true);
        moved.staged->hunks[0].lines[0].text = QStringLiteral("other context");
        moved.staged->hunks[0].lines[1].noNewlineAtEnd = true;
        moved.staged->hunks[0].section = QStringLiteral("func f()");
        moved.conflict = ConflictedFile{QStringLiteral("new.txt"), ConflictedFile::Kind::bothAdded};
        QCOMPARE(moved.fingerprint(), base.fingerprint());

        // The edited line differs from base only in letter case, and the flipped one keeps its
        // text and changes only its marker from "+" to "-". Both must show in the key.
        FileChanges editedLine = base;
        editedLine.staged->hunks[0].lines[1].text = QStringLiteral("In");
        FileChanges flippedKind = base;
        flippedKind.staged->hunks[0].lines[1] = removedLine(QStringLiteral("in"), 2);
        FileChanges withReason = base;
        withReason.unreadableReason = QStringLiteral("Too large");
        FileChanges unstagedInstead(QStringLiteral("new.txt"), std::nullopt, sample());
        FileChanges both(QStringLiteral("new.txt"), sample(), sample());
        const QList<FileChanges> variants{base, editedLine, flippedKind, withReason, unstagedInstead, both};
        // A set drops equal keys, so its size shows collisions between any two variants. Six
        // variants must leave five keys, because only base and unstagedInstead share one.
        QSet<QString> keys;
        for (const FileChanges& variant : variants)
            keys.insert(variant.fingerprint());
        // Moving the same diff from the index to the work tree keeps the key; everything else changes it.
        QCOMPARE(unstagedInstead.fingerprint(), base.fingerprint());
        QCOMPARE(keys.size(), variants.size() - 1);

        // With no diff the reason is the only text mixed in, so the key equals the plain hash of
        // that text.
        QCOMPARE(FileChanges(QStringLiteral("f"), std::nullopt, std::nullopt, false, QStringLiteral("Binary"))
                     .fingerprint(),
                 fnv1a(QStringLiteral("Binary")));
        // With neither a diff nor a reason nothing is mixed, and the key is the untouched FNV-1a
        // offset basis in hex.
        QCOMPARE(FileChanges(QStringLiteral("f")).fingerprint(), QStringLiteral("cbf29ce484222325"));
    }

    void stageStateAndCounts() {
        struct Case {
            bool staged, unstaged, untracked;
            FileChanges::StageState expected;
        };
        using State = FileChanges::StageState;
        // An untracked flag counts like an unstaged diff once something is staged, so staged plus
        // untracked is partial. With nothing staged the state is unstaged, even when there are no
        // changes at all.
        for (const Case& c :
             {Case{true, true, false, State::partial}, Case{false, true, false, State::unstaged},
              Case{true, false, false, State::staged}, Case{true, false, true, State::partial},
              Case{false, false, false, State::unstaged}, Case{false, false, true, State::unstaged}}) {
            const FileChanges changes(QStringLiteral("f"), c.staged ? std::optional(sample()) : std::nullopt,
                                      c.unstaged ? std::optional(sample()) : std::nullopt, c.untracked);
            QCOMPARE(changes.stageState(), c.expected);
            // Both sides are summed. Each sample() brings one addition and one deletion, so two
            // diffs give 2 of each and an untracked flag alone gives 0.
            QCOMPARE(changes.additions(), int(c.staged) + int(c.unstaged));
            QCOMPARE(changes.deletions(), int(c.staged) + int(c.unstaged));
        }
    }

    void conflictsFromEitherSource() {
        FileDiff conflicted;
        conflicted.isConflicted = true;
        // Having both staged and unstaged changes is not a conflict. One conflicted diff on either
        // side, or a ConflictedFile record without any diff, is enough.
        QVERIFY(!FileChanges(QStringLiteral("f"), sample(), sample()).isConflicted());
        QVERIFY(FileChanges(QStringLiteral("f"), std::nullopt, conflicted).isConflicted());
        QVERIFY(FileChanges(QStringLiteral("f"), conflicted).isConflicted());
        QVERIFY(FileChanges(QStringLiteral("f"), std::nullopt, std::nullopt, false, std::nullopt,
                            ConflictedFile{QStringLiteral("f"), ConflictedFile::Kind::deletedByUs})
                    .isConflicted());
    }

    void conflictKindsFromStatusCodes() {
        using Kind = ConflictedFile::Kind;
        struct Case {
            const char* code;
            Kind kind;
            const char* name;
            bool ours, theirs, both;
        };
        // The code's first letter stands for our side and the second for theirs. DU means we
        // deleted the file and they still have it, so only theirs exists; DD leaves neither.
        for (const Case& c : {Case{"UU", Kind::bothModified, "bothModified", true, true, true},
                              Case{"AA", Kind::bothAdded, "bothAdded", true, true, true},
                              Case{"DD", Kind::bothDeleted, "bothDeleted", false, false, false},
                              Case{"DU", Kind::deletedByUs, "deletedByUs", false, true, false},
                              Case{"UD", Kind::deletedByThem, "deletedByThem", true, false, false},
                              Case{"AU", Kind::addedByUs, "addedByUs", true, false, false},
                              Case{"UA", Kind::addedByThem, "addedByThem", false, true, false}}) {
            const auto file = ConflictedFile::fromCode(QStringLiteral("p"), QString::fromUtf8(c.code));
            QVERIFY(file);
            QCOMPARE(file->kind, c.kind);
            QCOMPARE(file->oursExists(), c.ours);
            QCOMPARE(file->theirsExists(), c.theirs);
            QCOMPARE(file->bothExist(), c.both);
            QCOMPARE(ConflictedFile::kindName(c.kind), QString::fromUtf8(c.name));
            QCOMPARE(ConflictedFile::kindFromName(QString::fromUtf8(c.name)), c.kind);
        }
        // Matching is exact in case and length, and ordinary status codes give no value instead of
        // a nearest kind.
        for (const char* code : {"M ", "uu", "U", "UUU", "??", ""})
            QCOMPARE(ConflictedFile::fromCode(QStringLiteral("p"), QString::fromUtf8(code)), std::nullopt);
    }

    void valuesCompareAndHashByEveryField() {
        const FileChanges base(QStringLiteral("f"), sample());
        FileChanges untracked = base;
        untracked.isUntracked = true;
        FileChanges otherPath(QStringLiteral("g"), sample());
        QVERIFY(base == FileChanges(QStringLiteral("f"), sample()));
        QCOMPARE(qHash(base), qHash(FileChanges(QStringLiteral("f"), sample())));
        // Unequal values may share a hash in general, so this asks for more than a hash container
        // needs: it shows that the path and the untracked flag enter the hash.
        for (const FileChanges& other : {untracked, otherPath}) {
            QVERIFY(!(base == other));
            QVERIFY(qHash(base) != qHash(other));
        }
        FileDiff noNewline = sample();
        noNewline.hunks[0].lines[1].noNewlineAtEnd = true;
        QVERIFY(!(noNewline == sample()));
        QVERIFY(qHash(noNewline) != qHash(sample()));
    }
};

CORVASK_TEST_MAIN(FileChangesTest)
#include "test_file_changes.moc"
