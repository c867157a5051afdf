/*
 * Checks how InlineMarkdown turns a note's body into rich text: inline marks become tags, while
 * block syntax and unbalanced marks stay as typed. Most checks go through inner(), which takes off
 * the outer block so that rows state only what lies within it. Bodies that parse() refuses must
 * still come out of html(), as escaped text with their marks in place. The last test takes the
 * parsed runs and reads them back as plain text.
 */
#include "kit/review/inline_markdown.h"
#include "support/isolation.h"

using namespace corvask;

namespace {

// The rich text without the block that keeps white space.
QString inner(const QString& text) {
    QString html = InlineMarkdown::html(text);
    const QString open = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    // Html without the expected wrapper comes back whole behind a question mark, so the comparison
    // fails and shows what was there.
    if (!html.startsWith(open) || !html.endsWith(QStringLiteral("</div>"))) return QStringLiteral("?") + html;
    // The 6 is the length of the closing div tag.
    return html.mid(open.size(), html.size() - open.size() - 6);
}

} // namespace

class InlineMarkdownTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void rendersInlineSyntaxOnly_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("html");
        QTest::newRow("plain") << "just text"
                               << "just text";
        QTest::newRow("emphasis") << "a *b* _c_ d"
                                  << "a <i>b</i> <i>c</i> d";
        QTest::newRow("strong") << "**bold** and __also__"
                                << "<b>bold</b> and <b>also</b>";
        QTest::newRow("strong emphasis") << "***both***"
                                         << "<b><i>both</i></b>";
        // Tags are made for each run by itself, so bold is closed and opened again around the
        // italic part instead of holding it.
        QTest::newRow("nested") << "**a *b* c**"
                                << "<b>a </b><b><i>b</i></b><b> c</b>";
        QTest::newRow("code span") << "call `f(*x*)` now"
                                   << "call <code>f(*x*)</code> now";
        // Two backticks let the code hold a single one, and the space next to each fence is
        // dropped.
        QTest::newRow("double backtick code") << "`` a`b ``"
                                              << "<code>a`b</code>";
        QTest::newRow("link") << "see [the docs](https://example.com/a_b) here"
                              << "see <a href=\"https://example.com/a_b\">the docs</a> here";
        QTest::newRow("link with emphasis") << "[*x*](http://h)"
                                            << "<a href=\"http://h\"><i>x</i></a>";
        QTest::newRow("autolink") << "<https://h/x>"
                                  << "<a href=\"https://h/x\">https://h/x</a>";
        QTest::newRow("list stays literal") << "- one\n- two"
                                            << "- one\n- two";
        QTest::newRow("heading stays literal") << "# Title\nbody"
                                               << "# Title\nbody";
        // Nothing between the fences is read as markup, so *p* keeps its stars, and inline syntax
        // works again after the closing fence.
        QTest::newRow("fenced block stays literal") << "see:\n```suggestion\nx = *p*\n```\nthen *this*"
                                                    << "see:\n```suggestion\nx = *p*\n```\nthen <i>this</i>";
        QTest::newRow("unbalanced star") << "a *b c"
                                         << "a *b c";
        // A single star cannot close a double one, and no part of the opening is used for emphasis
        // instead.
        QTest::newRow("unbalanced strong") << "**a b*"
                                           << "**a b*";
        QTest::newRow("unbalanced backtick") << "a `b"
                                             << "a `b";
        QTest::newRow("unclosed link") << "[text](http://x"
                                       << "[text](http://x";
        QTest::newRow("bracket without target") << "[x] done"
                                                << "[x] done";
        QTest::newRow("star before space") << "2 * 3 * 4"
                                           << "2 * 3 * 4";
        // An underscore between letters opens no emphasis, or names in code would lose theirs.
        QTest::newRow("snake_case") << "use snake_case_name here"
                                    << "use snake_case_name here";
        QTest::newRow("escaped marker") << "\\*not\\*"
                                        << "*not*";
        QTest::newRow("white space kept") << "  a\n\n  b  "
                                          << "  a\n\n  b  ";
        QTest::newRow("html is text") << "<b>x</b> & <script>"
                                      << "&lt;b&gt;x&lt;/b&gt; &amp; &lt;script&gt;";
        // The quote has to become an entity, as a bare one would end the href attribute and turn
        // the rest into an attribute of its own.
        QTest::newRow("quote in link target") << "[x](http://h/\"onclick=y)"
                                              << "<a href=\"http://h/&quot;onclick=y\">x</a>";
    }

    void rendersInlineSyntaxOnly() {
        QFETCH(QString, body);
        QFETCH(QString, html);
        QCOMPARE(inner(body), html);
    }

    // For a body with a NUL or half a surrogate pair, parse() gives no value. The text then keeps
    // its stars, but its angle brackets must still be escaped.
    void unreadableBodiesAreEscapedPlainText() {
        const QString nul = QStringLiteral("a *b*") + QChar(0) + QStringLiteral("<c>");
        QVERIFY(!InlineMarkdown::parse(nul));
        QCOMPARE(inner(nul), QStringLiteral("a *b*") + QChar(0) + QStringLiteral("&lt;c&gt;"));

        // 0xD800 is the first half of a surrogate pair, and nothing follows it here.
        const QString lone = QStringLiteral("*x*") + QChar(0xD800);
        QVERIFY(!InlineMarkdown::parse(lone));

        // Links do not nest: the inner one stays text.
        QCOMPARE(inner(QStringLiteral("[[x](u)](v)")), QStringLiteral("<a href=\"v\">[x](u)</a>"));
    }

    void plainTextDropsTheMarkers() {
        const auto runs = InlineMarkdown::parse(QStringLiteral("**Fix** the `loop` in [x](http://h)"));
        // The check must come before the runs are dereferenced; on failure QVERIFY leaves the
        // function.
        QVERIFY(runs);
        QCOMPARE(InlineMarkdown::plainText(*runs), QStringLiteral("Fix the loop in x"));
    }
};

CORVASK_TEST_MAIN(InlineMarkdownTest)
#include "test_inline_markdown.moc"
