/*
 * Checks how text with git conflict markers is split into pieces and written back. A piece is
 * either a run of ordinary lines or one hunk with both sides, an optional base, the labels and the
 * line of its start marker. Writing takes a hunk index and a choice: that hunk is replaced by the
 * chosen lines, the others get their markers again, and an index that matches no hunk resolves
 * nothing. Lines keep their terminators throughout, which is what lets the text be rebuilt from
 * the pieces.
 */
#include "kit/history/conflict_text.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QStringList lines(std::initializer_list<const char*> items) {
    QStringList result;
    for (const char* item : items)
        result << QString::fromUtf8(item);
    return result;
}

// An absent base means the region had no ||||||| section, which differs from a base with no lines.
// The last argument is the 1-based line of the start marker in the whole input, so a region after
// one common line has 2.
ConflictHunk hunk(QStringList ours, std::optional<QStringList> base, QStringList theirs,
                  const char* oursLabel, const char* baseLabel, const char* theirsLabel, int line) {
    return {std::move(ours),
            std::move(base),
            std::move(theirs),
            text(oursLabel),
            text(baseLabel),
            text(theirsLabel),
            line};
}

// Hunk 0 has labels, hunk 1 has none and hunk 2 has a base. The last two touch, so no common piece
// separates them, and the final line has no terminator.
const char* threeHunks = "top\n"
                         "<<<<<<< HEAD\na\n=======\nA\n>>>>>>> topic\n"
                         "middle\n"
                         "<<<<<<<\nb\n=======\nB\n>>>>>>>\n"
                         "<<<<<<< HEAD\nc\n||||||| base\nc0\n=======\nC\n>>>>>>> topic\n"
                         "end";

} // namespace

class ConflictTextTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void textWithoutRegionsIsOneCommonPiece() {
        for (const char* input : {"plain\ntext", "a\r\nb\r\n", "lone\rcarriage\n"}) {
            const ConflictText parsed(text(input));
            QCOMPARE(parsed.pieces, QList<ConflictText::Piece>({ConflictText::splitLines(text(input))}));
            QCOMPARE(parsed.text(0, ConflictChoice::ours), text(input));
        }
        // Empty text gives no pieces at all, not one piece without lines.
        const ConflictText empty(QString{});
        QVERIFY(empty.pieces.isEmpty());
        QCOMPARE(empty.text(0, ConflictChoice::theirs), QString());
    }

    void splitLinesKeepsTerminators() {
        // Only a line feed ends a line, so the lone carriage return stays inside "c\rd\n". A line
        // feed at the very end adds no empty line after it.
        QCOMPARE(ConflictText::splitLines(text("a\nb\r\nc\rd\n\ne")),
                 lines({"a\n", "b\r\n", "c\rd\n", "\n", "e"}));
        QCOMPARE(ConflictText::splitLines(text("a\n")), lines({"a\n"}));
    }

    void regions() {
        struct Case {
            const char* name;
            const char* input;
            QList<ConflictText::Piece> pieces;
        };
        // A new start marker restarts the region only while ours is being read, so "stray" and the
        // outer marker fall back to common text; in the base or theirs it is content. The
        // separator must stand bare: "======= x" and one with trailing blanks are content too. A
        // region that never closes joins the common lines before it in one piece.
        const QList<Case> cases{
            {"labels",
             "<<<<<<< HEAD\nmine\n=======\nyours\n>>>>>>> feature/x\n",
             {hunk(lines({"mine\n"}), std::nullopt, lines({"yours\n"}), "HEAD", "", "feature/x", 1)}},
            {"diff3 base",
             "x\n<<<<<<< HEAD\nmine\n||||||| merged common ancestors\nold\n=======\nyours\n>>>>>>> b\ny\n",
             {lines({"x\n"}),
              hunk(lines({"mine\n"}), lines({"old\n"}), lines({"yours\n"}), "HEAD", "merged common ancestors",
                   "b", 2),
              lines({"y\n"})}},
            {"no labels, empty sides",
             "<<<<<<<\n=======\n>>>>>>>\n",
             {hunk({}, std::nullopt, {}, "", "", "", 1)}},
            {"CRLF",
             "a\r\n<<<<<<< HEAD\r\nmine\r\n=======\r\nyours\r\n>>>>>>> b\r\nz\r\n",
             {lines({"a\r\n"}),
              hunk(lines({"mine\r\n"}), std::nullopt, lines({"yours\r\n"}), "HEAD", "", "b", 2),
              lines({"z\r\n"})}},
            {"label keeps inner blanks",
             "<<<<<<<  two\t\n=======\n>>>>>>> b\n",
             {hunk({}, std::nullopt, {}, " two\t", "", "b", 1)}},
            {"markers inside the other sections",
             "<<<<<<< a\n||||||| o\n|||||||\n<<<<<<< x\n=======\n=======\n<<<<<<< y\n|||||||\n>>>>>>> b\n",
             {hunk({}, lines({"|||||||\n", "<<<<<<< x\n"}), lines({"=======\n", "<<<<<<< y\n", "|||||||\n"}),
                   "a", "o", "b", 1)}},
            {"ordinary lines that look like markers",
             "<<<<<<< a\n<<<<<<<<\n=======  \n======= x\n=======x\n=======\n>>>>>>>>\n>>>>>>> b\n",
             {hunk(lines({"<<<<<<<<\n", "=======  \n", "======= x\n", "=======x\n"}), std::nullopt,
                   lines({">>>>>>>>\n"}), "a", "", "b", 1)}},
            {"a nested start leaves the outer one as text",
             "<<<<<<< outer\nstray\n<<<<<<< inner\ni\n=======\nt\n>>>>>>> b\n",
             {lines({"<<<<<<< outer\n", "stray\n"}),
              hunk(lines({"i\n"}), std::nullopt, lines({"t\n"}), "inner", "", "b", 3)}},
            {"no end marker",
             "a\n<<<<<<< HEAD\nmine\n=======\nyours\n",
             {lines({"a\n", "<<<<<<< HEAD\n", "mine\n", "=======\n", "yours\n"})}},
            {"start marker on the last line", "a\n<<<<<<< HEAD", {lines({"a\n", "<<<<<<< HEAD"})}},
            {"combining mark after the marker",
             "<<<<<<<\u0301 x\n=======\n>>>>>>> b\n",
             {lines({"<<<<<<<\u0301 x\n", "=======\n", ">>>>>>> b\n"})}},
        };
        // The write-back check leaves out CRLF inputs, because rewritten markers end in a plain
        // line feed, and the "  two" input, because labels are trimmed on writing. Neither would
        // come back character for character.
        for (const Case& test : cases) {
            const ConflictText parsed(text(test.input));
            if (parsed.pieces != test.pieces) QFAIL(test.name);
            // Every region that is resolved by nothing is written back as it was read here.
            if (!text(test.input).contains(QLatin1Char('\r')) &&
                !text(test.input).contains(QLatin1String("  two")))
                QCOMPARE(parsed.text(-1, ConflictChoice::ours), text(test.input));
        }
    }

    void markerLabels() {
        const QString start = ConflictHunk::startMarker;
        // An empty label means a marker without one, while nullopt means the line is no marker.
        // Just one space is cut off after the seven marker characters, and blanks at the end of
        // the label stay.
        QCOMPARE(ConflictHunk::markerLabel(text("<<<<<<<\r\n"), start), std::optional<QString>(QString()));
        QCOMPARE(ConflictHunk::markerLabel(text("<<<<<<< \n"), start), std::optional<QString>(QString()));
        QCOMPARE(ConflictHunk::markerLabel(text("<<<<<<< a b \n"), start),
                 std::optional<QString>(text("a b ")));
        QCOMPARE(ConflictHunk::markerLabel(text("<<<<<<<\ta\n"), start), std::nullopt);
        QCOMPARE(ConflictHunk::markerLabel(text(" <<<<<<<\n"), start), std::nullopt);
        QCOMPARE(ConflictHunk::markerLabel(text("<<<<<<"), start), std::nullopt);
    }

    void resolvingOneHunkRewritesTheOthersWithMarkers() {
        const ConflictText parsed(text(threeHunks));
        QCOMPARE(parsed.hunks().size(), 3);
        QCOMPARE(parsed.text(1, ConflictChoice::theirsThenOurs),
                 text("top\n"
                      "<<<<<<< HEAD\na\n=======\nA\n>>>>>>> topic\n"
                      "middle\n"
                      "B\nb\n"
                      "<<<<<<< HEAD\nc\n||||||| base\nc0\n=======\nC\n>>>>>>> topic\n"
                      "end"));
        QCOMPARE(parsed.text(0, ConflictChoice::oursThenTheirs).left(9), text("top\na\nA\nm"));
        // Choosing a side drops the base line c0 along with the markers.
        QCOMPARE(parsed.text(2, ConflictChoice::ours).right(5), text("c\nend"));
        QCOMPARE(parsed.text(2, ConflictChoice::theirs).right(5), text("C\nend"));
        // An index beyond the hunks resolves nothing.
        QCOMPARE(parsed.text(3, ConflictChoice::ours), text(threeHunks));
    }

    void crlfFileKeepsItsLineEndsAndMarkersEndInLineFeeds() {
        const ConflictText parsed(text("a\r\n<<<<<<< HEAD\r\nm\r\n=======\r\nt\r\n>>>>>>> b\r\n"
                                       "<<<<<<< HEAD\r\nm2\r\n=======\r\nt2\r\n>>>>>>> b\r\nz\r\n"));
        QCOMPARE(parsed.text(0, ConflictChoice::oursThenTheirs),
                 text("a\r\nm\r\nt\r\n<<<<<<< HEAD\nm2\r\n=======\nt2\r\n>>>>>>> b\nz\r\n"));
    }

    void labelsAreTrimmedWhenWrittenBack() {
        const ConflictText parsed(text("<<<<<<< HEAD \u00a0\n=======\n>>>>>>> b\t\n"));
        QCOMPARE(parsed.text(-1, ConflictChoice::ours), text("<<<<<<< HEAD\n=======\n>>>>>>> b\n"));
    }

    void joinedLinesBreaksTheFirstSidesLastLine() {
        // Without an added terminator the two sides would run together as "ab". Its style comes
        // from the second side, so "a" becomes "a\r\n" before a CRLF line; with an empty second
        // side nothing is added.
        QCOMPARE(joinedLines(lines({"a"}), lines({"b\r\n"})), lines({"a\r\n", "b\r\n"}));
        QCOMPARE(joinedLines(lines({"a"}), lines({"b\n"})), lines({"a\n", "b\n"}));
        QCOMPARE(joinedLines(lines({"a\n"}), lines({"b"})), lines({"a\n", "b"}));
        QCOMPARE(joinedLines(lines({"a"}), {}), lines({"a"}));
        QCOMPARE(joinedLines({}, lines({"b"})), lines({"b"}));
    }

    void endingInNewline() {
        // Only the last line is completed, so that whatever is written after the side starts on a
        // line of its own. The unterminated "a" before it is left alone, and an empty side gains
        // no line.
        QCOMPARE(ConflictHunk::endingInNewline(lines({"a", "b"})), lines({"a", "b\n"}));
        QCOMPARE(ConflictHunk::endingInNewline(lines({"a\r\n"})), lines({"a\r\n"}));
        QCOMPARE(ConflictHunk::endingInNewline({}), QStringList());
    }
};

CORVASK_TEST_MAIN(ConflictTextTest)
#include "test_conflict_text.moc"
