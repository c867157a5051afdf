/*
 * Fixes the exact text of the requests that AgentRequest builds from review notes or a conflicted
 * file, and of the Markdown list that NotesMarkdown makes from the same notes. Paths inside the
 * home folder are shortened to ~, and control characters are removed before the text is used. The
 * bracketed-paste wrapper relies on that removal, because its closing sequence must not occur
 * earlier in the text. Whole strings are compared, so a change of wording, spacing or order in the
 * output shows up here.
 */
#include "kit/review/abbreviating_home.h"
#include "kit/review/agent_request.h"
#include "kit/review/notes_markdown.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

// Fills in the arguments that no expected text here depends on, so a row names only what it tests.
ReviewNote note(const QString& path, qint64 line, ReviewNote::Side side, const QString& excerpt,
                const QString& body) {
    return ReviewNote::make(QStringLiteral("/w"), path, side, line, QString(), excerpt, body);
}

// Begins with a full stop because it follows the worktree path or the closing bracket of the
// branch directly.
const QString instruction =
    QStringLiteral(". Change only what the comments ask for, and tell me when you are done.\n");

} // namespace

using Branch = std::optional<QString>;
Q_DECLARE_METATYPE(QList<ReviewNote>)
Q_DECLARE_METATYPE(Branch)

class AgentRequestTest : public QObject {
    Q_OBJECT

  private:
    // Lies inside the test home, so requests are expected to show it as ~/app.
    QString app() const { return testing::home() + QStringLiteral("/app"); }

  private Q_SLOTS:
    void abbreviatingHome_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the home itself") << "/Users/ann"
                                         << "/Users/ann"
                                         << "~";
        QTest::newRow("inside the home") << "/Users/ann/src/app"
                                         << "/Users/ann"
                                         << "~/src/app";
        QTest::newRow("trailing slash") << "/Users/ann/"
                                        << "/Users/ann"
                                        << "~/";
        // A matching prefix is not enough: the home must be followed by a slash or the end of the
        // path. Here the next character is the second a of anna, so the path stays whole.
        QTest::newRow("longer name") << "/Users/anna/app"
                                     << "/Users/ann"
                                     << "/Users/anna/app";
        QTest::newRow("longer name, no slash after") << "/home/alice/x"
                                                     << "/home/al"
                                                     << "/home/alice/x";
        QTest::newRow("elsewhere") << "/tmp/x"
                                   << "/Users/ann"
                                   << "/tmp/x";
        QTest::newRow("home further in") << "/x/Users/ann/y"
                                         << "/Users/ann"
                                         << "/x/Users/ann/y";
        // An empty home is a prefix of any path. Without a check for it, /tmp/x would pass the
        // slash test and become ~/tmp/x.
        QTest::newRow("no home") << "/tmp/x"
                                 << ""
                                 << "/tmp/x";
    }
    void abbreviatingHome() {
        QFETCH(QString, path);
        QFETCH(QString, home);
        QFETCH(QString, expected);
        // The qualification is needed because the test method of the same name hides the function.
        QCOMPARE(corvask::abbreviatingHome(path, home), expected);
    }

    void review_data() {
        QTest::addColumn<QList<ReviewNote>>("notes");
        QTest::addColumn<QString>("worktree");
        QTest::addColumn<Branch>("branch");
        QTest::addColumn<QString>("addendum");
        QTest::addColumn<QString>("expected");
        const QString lead = QStringLiteral("Please address these review comments in the worktree at ");
        const ReviewNote fix = note("a.txt", 12, ReviewNote::Side::new_, "", "Fix this");
        QTest::newRow("one note") << QList<ReviewNote>{fix} << app() << Branch() << QString()
                                  << lead + "~/app" + instruction + "\n1. a.txt:12\nFix this\n";
        // A branch that is present but empty still prints its brackets, while an absent one leaves
        // them out. An addendum of nothing but white space adds no line.
        QTest::newRow("removed line, empty branch, blank addendum")
            << QList<ReviewNote>{note("a.txt", 12, ReviewNote::Side::old, "", "Fix this")} << app()
            << Branch("") << QString(" \n\t ")
            << lead + "~/app (branch )" + instruction + "\n1. a.txt:12 (removed line)\nFix this\n";
        // With no notes the text ends after the addendum, which is trimmed and closed with one
        // line feed.
        QTest::newRow("no notes, outside the home")
            << QList<ReviewNote>{} << "/srv/app" << Branch() << "  Run the tests.\n "
            << lead + "/srv/app" + instruction + "Run the tests.\n";

        const ReviewNote suggesting =
            note("src/a.c", 3, ReviewNote::Side::new_, "@@ -1,2 +1,2 @@\n-int a;\n+int b;",
                 "  Use this:\n```suggestion\nint c;\n```\n  ");
        // Covers each treatment of special characters in one body: the carriage return, the escape
        // and U+009B vanish, and U+2028 becomes a line feed. What is left of the escape sequence,
        // [201~, is ordinary text.
        const ReviewNote hostile = note("b.txt", 7, ReviewNote::Side::old, "",
                                        QStringLiteral("Drop\r\nthis \x1b[201~ now\u2028ok\x9b"));
        // Fixes the order of the parts: the line explaining suggestion blocks, the addendum, then
        // the numbered notes with a blank line before each. The explanation is expected because
        // the first body holds a ```suggestion fence. Bodies are trimmed, and an excerpt goes into
        // a diff fence ahead of its body.
        QTest::newRow("excerpt, suggestion, addendum, controls")
            << QList<ReviewNote>{suggesting, hostile} << app() << Branch("feature/x") << "  Run the tests.\n "
            << lead + "~/app (branch feature/x)" + instruction +
                   "A ```suggestion block is the exact text the commented line should become.\n"
                   "Run the tests.\n"
                   "\n1. src/a.c:3\n"
                   "```diff\n@@ -1,2 +1,2 @@\n-int a;\n+int b;\n```\n"
                   "Use this:\n```suggestion\nint c;\n```\n"
                   "\n2. b.txt:7 (removed line)\n"
                   "Drop\nthis [201~ now\nok\n";
        QTest::newRow("suggestion is case-sensitive")
            << QList<ReviewNote>{note("a", 1, ReviewNote::Side::new_, "", "```Suggestion x")} << app()
            << Branch() << QString() << lead + "~/app" + instruction + "\n1. a:1\n```Suggestion x\n";
        // Filling a template by repeated arg calls would take the %1 and %2 inside these values
        // for placeholders, so they must come through unchanged.
        QTest::newRow("percent signs in paths")
            << QList<ReviewNote>{note("a%2%1.txt", 5, ReviewNote::Side::new_, "", "b")} << app()
            << Branch("%1") << QString()
            << lead + "~/app (branch %1)" + instruction + "\n1. a%2%1.txt:5\nb\n";
    }
    void review() {
        QFETCH(QList<ReviewNote>, notes);
        QFETCH(QString, worktree);
        QFETCH(Branch, branch);
        QFETCH(QString, addendum);
        QFETCH(QString, expected);
        QCOMPARE(AgentRequest::review(notes, worktree, branch, addendum), expected);
    }

    void conflict() {
        const QString tail =
            QStringLiteral(". Keep what both sides meant to do, remove the conflict markers, stage the "
                           "file once it is resolved, and tell me what you chose where the sides "
                           "disagreed.\n");
        QCOMPARE(
            AgentRequest::conflict(QStringLiteral("src/x.c"), app(), QStringLiteral("main")),
            QStringLiteral("Please resolve the conflict in src/x.c, in the worktree at ~/app (branch main)") +
                tail);
        // The file name is cleaned like other text: the escape and carriage return go, and the
        // line feed stays. Without a branch the brackets are left out.
        QCOMPARE(AgentRequest::conflict(QStringLiteral("odd\x1b\r\nname"), QStringLiteral("/srv/app"),
                                        std::nullopt),
                 QStringLiteral("Please resolve the conflict in odd\nname, in the worktree at /srv/app") +
                     tail);
    }

    void sanitized_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("tab and line feed stay") << "a\tb\nc"
                                                << "a\tb\nc";
        // Carriage returns are deleted, not converted. A CR LF pair therefore becomes one line
        // feed, while a lone CR joins its neighbours: b and c end up as bc.
        QTest::newRow("carriage return goes") << "a\r\nb\rc"
                                              << "a\nbc";
        QTest::newRow("paste end marker") << "x\x1b[201~\ry"
                                          << "x[201~y";
        QTest::newRow("other C0 and DEL") << QStringLiteral("\x01\x02\x03\x04\x08\x0b\x0c\x1f\x7f!") << "!";
        // Built from a QChar because a NUL inside a plain C string would end it.
        QTest::newRow("NUL") << QString(QChar(0)) + "x"
                             << "x";
        // U+0080 and U+009F are the ends of the C1 range, and U+009B is the one-character form of
        // escape plus bracket. The no-break space U+00A0, just past the range, is kept in the last
        // row.
        QTest::newRow("C1 controls") << QStringLiteral("a\u0080\u0085\u009b\u009fb") << "ab";
        QTest::newRow("separators become line feeds") << QStringLiteral("a\u2028b\u2029c") << "a\nb\nc";
        QTest::newRow("other text stays") << QStringLiteral("é\u00a0😀 ~") << QStringLiteral("é\u00a0😀 ~");
    }
    void sanitized() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(AgentRequest::sanitized(text), expected);
    }

    void bracketedPaste() {
        QCOMPARE(AgentRequest::bracketedPaste(QString()), QStringLiteral("\x1b[200~\x1b[201~"));
        // Six characters each for the opening and closing sequence; the size would reveal a lost
        // escape character.
        QCOMPARE(AgentRequest::bracketedPaste(QString()).size(), 12);
        // The text is cleaned before it is wrapped, so the closing sequence inside it loses its
        // escape and only the one added at the end can finish the paste.
        QCOMPARE(AgentRequest::bracketedPaste(QStringLiteral("hi\x1b[201~\r\n")),
                 QStringLiteral("\x1b[200~hi[201~\n\x1b[201~"));
    }

    void notesMarkdown() {
        const ReviewNote twoLines = note("a.txt", 3, ReviewNote::Side::new_, "", "one\ntwo");
        // Further lines are indented by two spaces so that Markdown keeps them inside the bullet.
        QCOMPARE(NotesMarkdown::bullet(twoLines), QStringLiteral("- **`a.txt:3`**: one\n  two"));
        const ReviewNote withExcerpt = note("b.txt", 4, ReviewNote::Side::old, "-a\n+b\n", "  x  \n");
        // The body is trimmed to x, but the excerpt is not: its final line feed leaves an empty
        // last line, which shows as two spaces before the closing fence.
        QCOMPARE(NotesMarkdown::bullet(withExcerpt),
                 QStringLiteral("- **`b.txt:4`** (removed line): x\n\n  ```diff\n  -a\n  +b\n  \n  ```"));
        // Bullets are joined by a single line feed, with none after the last.
        QCOMPARE(NotesMarkdown::markdown({twoLines, withExcerpt}),
                 NotesMarkdown::bullet(twoLines) + QLatin1Char('\n') + NotesMarkdown::bullet(withExcerpt));
        QCOMPARE(NotesMarkdown::markdown({}), QString());
    }
};

CORVASK_TEST_MAIN(AgentRequestTest)
#include "test_agent_request.moc"
