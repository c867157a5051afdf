/*
 * Pins down the helpers for reading terminal configuration files: finding the configuration
 * folder, resolving paths, reading text, splitting it into lines and key-value pairs, and parsing
 * colours. The table-driven tests hold one input per row, so a new edge case is a new row. The
 * reading test uses real files, a pipe and a device, because it depends on what the system does
 * when they are opened. The environment test changes XDG_CONFIG_HOME for the whole process and
 * puts the saved value back at its end.
 */
#include "kit/terminalstyle/config_files.h"
#include "kit/terminalstyle/rgb.h"
#include "support/isolation.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

using namespace corvask;

namespace {

using Pair = std::optional<ConfigFiles::KeyValue>;

// Builds the expected result for lines that do hold a pair; a default-constructed Pair stands for
// a line that holds none.
Pair pair(const char* key, const char* value) {
    return ConfigFiles::KeyValue{QString::fromUtf8(key), QString::fromUtf8(value)};
}

// Must stay void, because QVERIFY leaves the function with a bare return. The file is closed when
// it goes out of scope, so the bytes are on disk before the caller reads them back.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

class ConfigFilesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void configHome() {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        // An empty variable counts as unset, otherwise the configuration folder would become an
        // empty path.
        qputenv("XDG_CONFIG_HOME", "");
        QCOMPARE(ConfigFiles::configHome(), testing::home() + QStringLiteral("/.config"));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(ConfigFiles::configHome(), testing::home() + QStringLiteral("/.config"));
        // The value is taken literally: a '~' inside it is not expanded.
        qputenv("XDG_CONFIG_HOME", "/nowhere/~config");
        QCOMPARE(ConfigFiles::configHome(), QStringLiteral("/nowhere/~config"));
        qputenv("XDG_CONFIG_HOME", saved);
    }

    void resolvePath_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // "HOME" stands for the home folder
        QTest::newRow("tilde") << "~"
                               << "HOME";
        QTest::newRow("tilde slash") << "~/themes/x"
                                     << "HOME/themes/x";
        QTest::newRow("absolute") << "/etc/x"
                                  << "/etc/x";
        QTest::newRow("relative") << "themes/x"
                                  << "/base/dir/themes/x";
        // Only a lone '~' or a leading '~/' means the home folder. Any other name starting with
        // '~' is an ordinary relative path.
        QTest::newRow("other user") << "~other/x"
                                    << "/base/dir/~other/x";
        // Joining does not clean the path; that is left to standardized().
        QTest::newRow("dots kept") << "../x"
                                   << "/base/dir/../x";
        QTest::newRow("empty") << ""
                               << "/base/dir";
    }

    void resolvePath() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The home folder is known only at run time, so the rows carry a placeholder that is
        // filled in here.
        expected.replace(QStringLiteral("HOME"), testing::home());
        QCOMPARE(ConfigFiles::resolvePath(text, QStringLiteral("/base/dir")), expected);
        // A base with a trailing slash must not produce a double slash. The empty row is checked
        // only against the base without one.
        if (!text.isEmpty()) QCOMPARE(ConfigFiles::resolvePath(text, QStringLiteral("/base/dir/")), expected);
    }

    void keyValue_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("equals"); // "=" as separator, else white space
        QTest::addColumn<Pair>("expected");
        const Pair none;
        // These lines hold no pair under either separator. The mode goes into the row name to keep
        // the names distinct.
        for (const bool equals : {true, false}) {
            const char* mode = equals ? "=" : "space";
            QTest::addRow("empty %s", mode) << "" << equals << none;
            QTest::addRow("spaces %s", mode) << " \t  " << equals << none;
            QTest::addRow("comment %s", mode) << "  # background = red" << equals << none;
        }
        QTest::newRow("ghostty form") << "background = #282c34  " << true << pair("background", "#282c34");
        QTest::newRow("kitty form") << "background #282c34" << false << pair("background", "#282c34");
        // The whole run of spaces is one separator, while the single space inside the value
        // survives.
        QTest::newRow("kitty wide gap")
            << "font_family   Fira Code" << false << pair("font_family", "Fira Code");
        QTest::newRow("kitty tab") << "\tcolor1\t#ff0000" << false << pair("color1", "#ff0000");
        // Without a separator there is no pair at all, unlike "theme =" below, which is a pair
        // with an empty value.
        QTest::newRow("lone word =") << "theme" << true << none;
        QTest::newRow("lone word space") << "theme" << false << none;
        QTest::newRow("empty value") << "theme =" << true << pair("theme", "");
        // An empty key is still returned as a pair, so callers must expect one.
        QTest::newRow("empty key") << "= x" << true << pair("", "x");
        // Only the first '=' splits the line. Palette entries rely on this, as their value
        // "1=#ff0000" has an '=' of its own.
        QTest::newRow("later separators") << "palette = 1=#ff0000" << true << pair("palette", "1=#ff0000");
        QTest::newRow("double quotes")
            << "font-family = \"Fira Code\"" << true << pair("font-family", "Fira Code");
        QTest::newRow("single quotes") << "font-family = 'A'" << true << pair("font-family", "A");
        QTest::newRow("two quotes") << "x = \"\"" << true << pair("x", "");
        // A single quote mark cannot both open and close the value, so it stays. Removing quotes
        // takes at least two characters.
        QTest::newRow("one quote") << "x = \"" << true << pair("x", "\"");
        QTest::newRow("mixed quotes") << "x = \"a'" << true << pair("x", "\"a'");
        // One pair is removed and no more: ""a"" becomes "a" with its inner quotes.
        QTest::newRow("one pair only") << "x = \"\"a\"\"" << true << pair("x", "\"a\"");
        QTest::newRow("inner escape kept") << "x = \"a\\\"b\"" << true << pair("x", "a\\\"b");
        // '#' starts a comment only as the first visible character of a line. Later in the line it
        // belongs to the value, as it does in every hex colour.
        QTest::newRow("comment in value")
            << "background = #000000 # black" << true << pair("background", "#000000 # black");
    }

    void keyValue() {
        QFETCH(QString, line);
        QFETCH(bool, equals);
        QFETCH(Pair, expected);
        // No separator character means splitting at white space.
        QCOMPARE(ConfigFiles::keyValue(line, equals ? std::optional(QLatin1Char('=')) : std::nullopt),
                 expected);
    }

    void read() {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("good.conf"));
        // The line ending comes back as written, since splitting is the job of lines().
        writeFile(good, "caf\xc3\xa9\r\n");
        QCOMPARE(ConfigFiles::read(good), std::optional(QStringLiteral("caf\u00e9\r\n")));
        const QString empty = dir.filePath(QStringLiteral("empty.conf"));
        writeFile(empty, "");
        // An empty file is a successful read with empty text, not nullopt, so it differs from a
        // missing file.
        QCOMPARE(ConfigFiles::read(empty), std::optional(QString()));

        const QString latin1 = dir.filePath(QStringLiteral("latin1.conf"));
        // A lone 0xE9 is é in Latin-1 but an incomplete sequence in UTF-8. The whole file is
        // refused instead of being read with replacement characters.
        writeFile(latin1, "caf\xe9\n");
        QCOMPARE(ConfigFiles::read(latin1), std::nullopt);
        QCOMPARE(ConfigFiles::read(dir.filePath(QStringLiteral("missing.conf"))), std::nullopt);
        QCOMPARE(ConfigFiles::read(dir.path()), std::nullopt);
        // A FIFO nobody writes to must not block the read.
        const QString fifo = dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(ConfigFiles::read(fifo), std::nullopt);
        // This device never reaches an end, so reading until end of file would not finish.
        QCOMPARE(ConfigFiles::read(QStringLiteral("/dev/zero")), std::nullopt);
    }

    void cachedReaderReadsOnce() {
        int calls = 0;
        const TextReader reader = ConfigFiles::cached([&](const QString& path) -> std::optional<QString> {
            ++calls;
            if (path == QLatin1String("/none")) return std::nullopt;
            return path;
        });
        QCOMPARE(reader(QStringLiteral("/a")), std::optional(QStringLiteral("/a")));
        QCOMPARE(reader(QStringLiteral("/a")), std::optional(QStringLiteral("/a")));
        QCOMPARE(reader(QStringLiteral("/none")), std::nullopt);
        // Failures are remembered too: four lookups of two paths make two calls, one of them for
        // the path that gave nullopt.
        QCOMPARE(reader(QStringLiteral("/none")), std::nullopt);
        QCOMPARE(calls, 2);
    }

    void linesSplitAtEveryBreak() {
        // Covers \n, \r, \r\n, \v, \f, U+0085, U+2028 and U+2029. Empty lines are dropped, so the
        // run after "i" adds nothing, but a line of two spaces is kept.
        const QString text = QStringLiteral("a\nb\rc\r\nd\ve\ff\u0085g\u2028h\u2029i\n\n\r\n  \nj");
        QCOMPARE(ConfigFiles::lines(text),
                 (QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "  ", "j"}));
        QCOMPARE(ConfigFiles::lines(QString()), QStringList());
    }

    void standardizedAndFolder() {
        // "." goes, "b/.." cancels out and the double slash shrinks to one.
        QCOMPARE(ConfigFiles::standardized(QStringLiteral("/a/./b/../c//d")), QStringLiteral("/a/c/d"));
        QCOMPARE(ConfigFiles::folderOf(QStringLiteral("/a/c/d")), QStringLiteral("/a/c"));
        // The folder of a file at the root is "/" and not an empty string.
        QCOMPARE(ConfigFiles::folderOf(QStringLiteral("/kitty.conf")), QStringLiteral("/"));
    }

    void parseColor_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<RGB>>("expected");
        const std::optional<RGB> none;
        QTest::newRow("hex") << "#fff" << std::optional(RGB(255, 255, 255));
        QTest::newRow("Red") << "Red" << std::optional(RGB(255, 0, 0));
        QTest::newRow("padded red") << " red " << std::optional(RGB(255, 0, 0));
        QTest::newRow("RED") << "RED" << std::optional(RGB(255, 0, 0));
        // Spaces inside a name are ignored as well as case, so this finds aliceblue.
        QTest::newRow("Alice Blue") << "Alice Blue" << std::optional(RGB(240, 248, 255));
        // Where X11 and CSS disagree, the X11 value is used: gray is 190 here and 128 in CSS. The
        // same goes for green, maroon and purple below.
        QTest::newRow("gray") << "gray" << std::optional(RGB(190, 190, 190));
        QTest::newRow("grey") << "grey" << std::optional(RGB(190, 190, 190));
        QTest::newRow("green") << "green" << std::optional(RGB(0, 255, 0));
        QTest::newRow("maroon") << "maroon" << std::optional(RGB(176, 48, 96));
        QTest::newRow("purple") << "purple" << std::optional(RGB(160, 32, 240));
        QTest::newRow("darkgreen keeps css") << "darkgreen" << std::optional(RGB(0, 100, 0));
        QTest::newRow("rebeccapurple") << "rebeccapurple" << std::optional(RGB(102, 51, 153));
        QTest::newRow("yellowgreen") << "yellowgreen" << std::optional(RGB(154, 205, 50));
        // CSS keywords that name no fixed colour give no result, just like unknown words.
        QTest::newRow("transparent") << "transparent" << none;
        QTest::newRow("currentcolor") << "currentcolor" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("unknown") << "reddish" << none;
    }

    void parseColor() {
        QFETCH(QString, text);
        QFETCH(std::optional<RGB>, expected);
        QCOMPARE(RGB::parseColor(text), expected);
    }

    void colorTableHoldsTheCssNames() {
        const auto& names = cssColorNames();
        QCOMPARE(names.size(), 148);
        for (const char* name : {"darkslategray", "darkslategrey", "lightgrey", "lightgray", "dimgrey",
                                 "slategrey", "aliceblue"})
            QVERIFY2(names.contains(QString::fromLatin1(name)), name);
        // In CSS, lime is (0, 255, 0) and green is (0, 128, 0). They are equal here because the
        // table holds the X11 green.
        QCOMPARE(names.value(QStringLiteral("lime")), names.value(QStringLiteral("green")));
    }
};

CORVASK_TEST_MAIN(ConfigFilesTest)
#include "test_config_files.moc"
