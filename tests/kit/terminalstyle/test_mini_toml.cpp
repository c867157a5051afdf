/*
 * Checks a small, forgiving TOML parser that returns one flat table whose keys are dotted paths.
 * Each case parses a text, turns the table into one sorted line and compares that. Broken entries
 * are expected to vanish while the entries after them are still read, so many rows end with a
 * healthy line that proves the parser recovered. Further tests cover the nesting limit, access to
 * values, equality and the influence of the locale.
 */
#include "kit/terminalstyle/mini_toml.h"
#include "support/german_numbers.h"
#include "support/isolation.h"

#include <cstdlib>

using namespace corvask;

namespace {

// Arrays are described by calling this function for each element. Strings get quotes, so the text
// '1' cannot be confused with the number 1.
QString describe(const MiniTOML::Value& value) {
    switch (value.kind()) {
    case MiniTOML::Value::Kind::string: {
        QString text = *value.string();
        // A real line feed would break the one-line result and be hard to see in a failure
        // message.
        text.replace(QLatin1Char('\n'), QLatin1String("<LF>"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    case MiniTOML::Value::Kind::number:
        // 17 significant digits are enough to tell any two doubles apart, so a slightly wrong
        // value cannot pass as equal.
        return QString::number(*value.number(), 'g', 17);
    case MiniTOML::Value::Kind::boolean:
        return *value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case MiniTOML::Value::Kind::array: {
        QStringList elements;
        for (const MiniTOML::Value& element : *value.array())
            elements.append(describe(element));
        return QLatin1Char('[') + elements.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    }
    return {};
}

// One "key=value" per entry, sorted, so a table reads as one line in a failure message.
QString describe(const MiniTOML::Table& table) {
    QStringList entries;
    for (auto entry = table.constBegin(); entry != table.constEnd(); ++entry) {
        QString key = entry.key();
        // Makes a stray NUL visible; printed raw, it could cut the message short.
        key.replace(QChar(0), QLatin1String("<NUL>"));
        entries.append(key + QLatin1Char('=') + describe(entry.value()));
    }
    // Sorting works on the finished "key=value" text, so "a.b=2" comes before "a=1", as "." sorts
    // before "=".
    entries.sort();
    return entries.join(QLatin1String("; "));
}

// Returns a reference into the table, so the table must outlive it. A missing key ends the run,
// because there is no value to refer to.
const MiniTOML::Value& entry(const MiniTOML::Table& table, const char* key) {
    const auto found = table.constFind(QString::fromLatin1(key));
    if (found == table.constEnd()) qFatal("no entry %s", key);
    return *found;
}

// Repeats both texts whole: nested("{ k = [", "]}", 2) gives "{ k = [{ k = []}]}".
QString nested(const char* open, const char* close, int depth) {
    return QString::fromLatin1(open).repeated(depth) + QString::fromLatin1(close).repeated(depth);
}

} // namespace

class MiniTomlTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comments only") << "# one\n  # two\n"
                                       << "";
        // A header leaves no entry of its own; only values do.
        QTest::newRow("header only") << "[colors]\n"
                                     << "";
        QTest::newRow("table header") << "[colors.primary]\nbackground = '#1d1f21'"
                                      << "colors.primary.background='#1d1f21'";
        // An empty header leads back to the top level, so the key is x and not font.x.
        QTest::newRow("header comment and empty header") << "[font] # c\nsize=1\n[]\nx = 2"
                                                         << "font.size=1; x=2";
        // Everything under a double-bracket header is dropped, inline tables included, until the
        // next ordinary header.
        QTest::newRow("array of tables skipped")
            << "[[hints.enabled]]\nregex = 'x'\nt = { a = 1 }\n[font]\nsize = 12"
            << "font.size=12";
        // QStringLiteral keeps the length of the text, whereas a plain C string would end at the
        // NUL.
        QTest::newRow("NUL key dropped") << QStringLiteral("\"\u0000x\" = 1\ny = 2") << "y=2";

        QTest::newRow("integer") << "size = 12"
                                 << "size=12";
        QTest::newRow("float") << "size = 12.5"
                               << "size=12.5";
        QTest::newRow("underscores and sign") << "size = +1_000"
                                              << "size=1000";
        QTest::newRow("hex") << "size = 0x10"
                             << "size=16";
        QTest::newRow("exponent") << "size = -1.5e2"
                                  << "size=-150";
        QTest::newRow("inf and nan") << "a = -inf\nb = nan\nc = Infinity"
                                     << "a=-inf; b=nan; c=inf";
        // Octal and binary numbers are not supported. The entry disappears instead of becoming 0
        // or a string.
        QTest::newRow("octal") << "size = 0o17"
                               << "";
        QTest::newRow("binary") << "size = 0b1"
                                << "";
        // The whole word has to be a number, so this must not be read as 1979. Junk after a space
        // is different: "key = 1 junk" below still gives 1.
        QTest::newRow("date") << "date = 1979-05-27"
                              << "";
        QTest::newRow("partial word") << "x = tru"
                                      << "";
        // Only the lower-case words are booleans, so c is dropped.
        QTest::newRow("booleans") << "a = true\nb = false\nc = True"
                                  << "a=true; b=false";

        QTest::newRow("mixed array") << "a = [ 'x', 1, true, ['y'] ]"
                                     << "a=['x', 1, true, ['y']]";
        QTest::newRow("array over lines") << "a = [\n  'x', # first\n  # between\n  1,\n  true,\n  ['y'],\n]"
                                          << "a=['x', 1, true, ['y']]";
        // Commas between elements are optional.
        QTest::newRow("array without commas") << "import = ['a.toml' 'b.toml']"
                                              << "import=['a.toml', 'b.toml']";
        // One bad element discards the whole array, not just itself, and reading resumes at the
        // next entry.
        QTest::newRow("array with bad element") << "a = [1, 0o7]\nb = 2"
                                                << "b=2";
        QTest::newRow("inline table in array") << "a = [{ x = 1 }]\nb = 2"
                                               << "b=2";
        // The missing bracket lets the array run to the end of the text, so nothing is left to
        // recover.
        QTest::newRow("unclosed array") << "a = [\n1,\n2\n"
                                        << "";

        // Inline tables are flattened into dotted keys like those under a header.
        QTest::newRow("inline tables") << "window = { size = { x = 5, y = 6 }, title = 't' }"
                                       << "window.size.x=5; window.size.y=6; window.title='t'";
        // Inside an inline table, a line break may take the place of a comma.
        QTest::newRow("inline table over lines") << "t = {\n a = 1\n b = 2 }"
                                                 << "t.a=1; t.b=2";
        QTest::newRow("empty inline table") << "t = {}\nu = 1"
                                            << "u=1";
        // Unlike an array, a broken inline table keeps the entries read before the fault: t.a
        // stays and b is lost.
        QTest::newRow("broken inline table") << "t = { a = 1, b = }\nc = 3"
                                             << "c=3; t.a=1";
        QTest::newRow("inline table under header") << "[w]\nt = { a = 1 }"
                                                   << "w.t.a=1";

        QTest::newRow("basic escapes") << "s = \"a\\nb\\tc\\\"d\\\\e\\r\""
                                       << "s='a<LF>b\tc\"d\\er'";
        QTest::newRow("literal keeps backslash") << "s = 'a\\nb'"
                                                 << "s='a\\nb'";
        QTest::newRow("empty strings") << "a = \"\"\nb = ''"
                                       << "a=''; b=''";
        // The line feed right after the opening quotes is part of the value.
        QTest::newRow("multi-line basic") << "s = \"\"\"\nline \"one\"\nline2\"\"\""
                                          << "s='<LF>line \"one\"<LF>line2'";
        // A single quote inside does not close the string, and the backslash stays as written.
        QTest::newRow("multi-line literal") << "s = '''a'b\\n'''"
                                            << "s='a'b\\n'";
        // A single-line string cannot pass the end of its line, so b survives. An unclosed
        // multi-line string, further down, takes the rest of the text with it.
        QTest::newRow("unclosed single-line string") << "a = 'x\nb = 1"
                                                     << "b=1";
        // Nothing follows the backslash, so a parser that fetched the escaped character unchecked
        // would read past the end.
        QTest::newRow("backslash at the end") << "s = \"abc\\"
                                              << "";
        QTest::newRow("unclosed multi-line string") << "s = '''abc\nb = 1"
                                                    << "";

        QTest::newRow("trailing comment") << "key = 1 # note"
                                          << "key=1";
        QTest::newRow("trailing junk") << "key = 1 junk"
                                       << "key=1";
        QTest::newRow("missing value") << "key =\nnext = 2"
                                       << "next=2";
        QTest::newRow("missing equals") << "key 1\nnext = 2"
                                        << "next=2";
        // The later value wins even when its type differs.
        QTest::newRow("redefinition") << "key = 1\nkey = 'two'"
                                      << "key='two'";
        // Keys are flat, so "a" and "a.b" are two separate entries and do not conflict.
        QTest::newRow("leaf beside table") << "a = 1\na.b = 2"
                                           << "a.b=2; a=1";

        // The dot inside quotes does not split the key, but joining the parts gives the same text
        // as an unquoted path would.
        QTest::newRow("quoted key with dot") << "'a.b' = 1\n\"x.y\".z = 2"
                                             << "a.b=1; x.y.z=2";
        QTest::newRow("spaced dots") << "a . b = 1"
                                     << "a.b=1";
        QTest::newRow("quoted header part") << "[\"my table\".sub]\nk = 1"
                                            << "my table.sub.k=1";
        // U+1D49C takes two UTF-16 units in a QString, so a test for letters on single units would
        // reject it.
        QTest::newRow("letters of any script")
            << QStringLiteral("ключ = 1\n\U0001D49C_b = 2") << QStringLiteral("ключ=1; \U0001D49C_b=2");
    }

    void parse() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(MiniTOML::parse(text)), expected);
        // Carriage-return line-feed line ends read exactly like line feeds.
        QString crlf = text;
        // Also changes line breaks inside multi-line strings. The expected text stays the same, so
        // no carriage return may reach a value.
        crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        QCOMPARE(describe(MiniTOML::parse(crlf)), expected);
    }

    void nestingDepth_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // 128 levels are accepted. With one more the whole entry is dropped, yet b is still read.
        QTest::newRow("arrays at the limit")
            << QStringLiteral("a = ") + nested("[", "]", 128) + QStringLiteral("\nb = 1")
            << QStringLiteral("a=") + nested("[", "]", 128) + QStringLiteral("; b=1");
        QTest::newRow("arrays past the limit")
            << QStringLiteral("a = ") + nested("[", "]", 129) + QStringLiteral("\nb = 1") << "b=1";
        // Deep enough to exhaust the stack of a parser that recursed without a limit.
        QTest::newRow("array attack")
            << QStringLiteral("a = ") + nested("[", "]", 10000) + QStringLiteral("\nb = 1") << "b=1";
        // The value covers thousands of lines, so skipping it must go past its last bracket, not
        // just to the end of the first line.
        QTest::newRow("array attack over lines")
            << QStringLiteral("a = ") + nested("[\n", "]\n", 10000) + QStringLiteral("b = 1") << "b=1";
        // Wraps the innermost table depth - 1 times: tables(2) gives "t = { k = { x = 1 }}". At
        // depth 128 the expected key therefore has 127 "k." parts.
        auto tables = [](int depth) {
            return QStringLiteral("t = ") + QStringLiteral("{ k = ").repeated(depth - 1) +
                   QStringLiteral("{ x = 1 }") + QStringLiteral("}").repeated(depth - 1) +
                   QStringLiteral("\nb = 1");
        };
        QTest::newRow("inline tables at the limit")
            << tables(128)
            << QStringLiteral("b=1; t.") + QStringLiteral("k.").repeated(127) + QStringLiteral("x=1");
        QTest::newRow("inline tables past the limit") << tables(129) << "b=1";
        QTest::newRow("inline table attack")
            << QStringLiteral("t = ") + nested("{ k = ", "}", 10000) + QStringLiteral("\nb = 1") << "b=1";
        // Alternates tables and arrays, 10,000 levels in all, so that changing the kind at each
        // level does not get round the limit.
        QTest::newRow("mixed attack")
            << QStringLiteral("t = ") + nested("{ k = [", "]}", 5000) + QStringLiteral("\nb = 1") << "b=1";
    }

    void nestingDepth() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(MiniTOML::parse(text)), expected);
    }

    void strings() {
        const MiniTOML::Table table =
            MiniTOML::parse(QStringLiteral("a = [ 'x', 1, true, ['y'], \"z\" ]\ns = 'one'\nn = 3"));
        // Only strings directly in the array count: the numbers, booleans and the nested ['y'] are
        // left out.
        QCOMPARE(entry(table, "a").strings(), (QStringList{"x", "z"}));
        // A lone string reads as a list of one, so callers can treat both forms alike.
        QCOMPARE(entry(table, "s").strings(), QStringList{"one"});
        QCOMPARE(entry(table, "n").strings(), QStringList());
        // Asking for the wrong type gives no value and does not convert: neither 3 to text nor
        // 'one' to a number.
        QCOMPARE(entry(table, "n").string(), std::nullopt);
        QCOMPARE(entry(table, "s").number(), std::nullopt);
    }

    void valueEquality() {
        const MiniTOML::Table table = MiniTOML::parse(
            QStringLiteral("a = [1, 'x']\nb = [1, 'x']\nc = ['x', 1]\nn = nan\nd = 1\ne = '1'"));
        QCOMPARE(entry(table, "a"), entry(table, "b"));
        // The order of the elements matters.
        QVERIFY(entry(table, "a") != entry(table, "c"));
        // NaN differs from itself, and a value that holds it follows that rule.
        QVERIFY(entry(table, "n") != entry(table, "n"));
        // The number 1 and the string '1' differ in kind and are therefore unequal.
        QVERIFY(entry(table, "d") != entry(table, "e"));
    }

    // A German locale writes 12,5; configuration numbers are still read with a point.
    void numbersIgnoreTheLocale() {
        // Declared outside the block so that the parsed table is still there after the German
        // numbers go out of scope.
        MiniTOML::Table table;
        {
            const testing::GermanNumbers german;
            // Without the locale the test would prove nothing, so it is reported as skipped
            // instead of passed.
            if (!german.active()) QSKIP("localedef cannot build de_DE.UTF-8 here");
            // Under this locale strtod stops at the point and returns 12, the very result a parser
            // built on it would give for 12.5.
            QCOMPARE(std::strtod("12.5", nullptr), 12.0); // the locale is really in force
            table = MiniTOML::parse(QStringLiteral("size = 12.5"));
        }
        QCOMPARE(describe(table), QStringLiteral("size=12.5"));
    }
};

CORVASK_TEST_MAIN(MiniTomlTest)
#include "test_mini_toml.moc"
