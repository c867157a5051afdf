/*
 * Checks how kitty configuration text becomes a style, from single lines up to includes and
 * automatic light and dark themes. Most tests write files into a temporary tree, load the main
 * file by path and compare the flattened result. The last one replaces the disk with files in
 * memory, which count how often each path is read. Later lines override earlier ones and an
 * included file takes effect at the place of its include line, so the order of lines in the test
 * data matters.
 */
#include "kit/terminalstyle/kitty.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/memory_files.h"
#include "support/terminal_style_text.h"

#include <QFile>
#include <QHash>

using namespace corvask;
using testing::describe;
using testing::FileTree;

class KittyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void settings_data() {
        QTest::addColumn<QByteArray>("conf");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty file") << QByteArray() << "";
        // Short colours double each digit, so #222 becomes #222222, and colour names may contain a
        // space. The selection part of the result comes from selection_background;
        // selection_foreground leaves no trace.
        QTest::newRow("named slots")
            << QByteArray("background #111111\nforeground #222\ncursor red\n"
                          "selection_background Alice Blue\nselection_foreground #000000")
            << "background=#111111 foreground=#222222 cursor=#FF0000 selection=#F0F8FF";
        QTest::newRow("later line wins")
            << QByteArray("background #111111\nbackground #222222") << "background=#222222";
        // A colour that cannot be read leaves the earlier value alone, unlike font_size, where a
        // bad value clears it.
        QTest::newRow("bad later colour ignored")
            << QByteArray("background #111111\nbackground nothing") << "background=#111111";
        // Keys are case-sensitive, so "Background" sets nothing. Spaces around the key and the
        // value are ignored.
        QTest::newRow("comments and case")
            << QByteArray("# background #111111\nBackground #222222\n  background  #333333  ")
            << "background=#333333";
        // What follows "color" is read as a whole number from 0 to 15, so 07 means 7 and +3 means
        // 3. The values 16 and -1, a missing number and a letter are all ignored, as is the bad
        // colour for color1.
        QTest::newRow("ansi keys")
            << QByteArray("color0 #000001\ncolor15 #00000f\ncolor07 #000007\ncolor+3 #000003\n"
                          "color16 #ffffff\ncolor-1 #ffffff\ncolor #ffffff\ncolorx #ffffff\ncolor1 nope")
            << "ansi0=#000001 ansi3=#000003 ansi7=#000007 ansi15=#00000F";
        QTest::newRow("font family plain") << QByteArray("font_family Fira Code") << " | font=Fira Code";
        // The word "monospace" names no particular font, so it acts as if the line were absent and
        // does not clear Iosevka.
        QTest::newRow("monospace keeps earlier")
            << QByteArray("font_family Iosevka\nfont_family monospace") << " | font=Iosevka";
        QTest::newRow("monospace alone") << QByteArray("font_family monospace") << "";
        // In the key=value form just the family counts. The quotes let its value contain a space,
        // and style and features are dropped.
        QTest::newRow("family= quoted")
            << QByteArray("font_family family=\"JetBrains Mono\" style=Bold features=+zero")
            << " | font=JetBrains Mono";
        // The family entry need not come first.
        QTest::newRow("family= single quoted")
            << QByteArray("font_family postscript_name=x family='Fira Code' w=1") << " | font=Fira Code";
        // Without quotes the value ends at the next space.
        QTest::newRow("family= bare")
            << QByteArray("font_family family=Hack style=Regular") << " | font=Hack";
        QTest::newRow("font size") << QByteArray("font_size 13.5") << " | size=13.5";
        // The last line decides even when it is bad: 13.5 is forgotten and no size remains.
        QTest::newRow("bad size clears") << QByteArray("font_size 13.5\nfont_size big") << "";
        // Infinity can parse as a number but is not accepted as a size.
        QTest::newRow("infinite size") << QByteArray("font_size inf") << "";
        // Lines end at each of the breaks used here, among them U+0085, U+2028 and U+2029 in their
        // UTF-8 bytes. The literal is cut after those bytes because a hex escape takes in all hex
        // digits that follow, and the "c" of "color" is one.
        QTest::newRow("every line break")
            << QByteArray("color1 #000001\rcolor2 #000002\r\ncolor3 #000003\vcolor4 #000004\fcolor5 #000005"
                          "\xc2\x85"
                          "color6 #000006\xe2\x80\xa8"
                          "color7 #000007\xe2\x80\xa9"
                          "color8 #000008\n\n")
            << "ansi1=#000001 ansi2=#000002 ansi3=#000003 ansi4=#000004 ansi5=#000005 ansi6=#000006 "
               "ansi7=#000007 "
               "ansi8=#000008";
    }

    void settings() {
        QFETCH(QByteArray, conf);
        QFETCH(QString, expected);
        FileTree tree;
        QCOMPARE(describe(Kitty::style(tree.write(QStringLiteral("kitty.conf"), conf))), expected);
    }

    void missingOrBrokenMainFile() {
        FileTree tree;
        // The path is only composed, not written, so there is no file. The result is no style at
        // all.
        QCOMPARE(Kitty::style(tree.path(QStringLiteral("kitty.conf"))), std::nullopt);
        // The byte 0xFF cannot occur in UTF-8. One bad byte makes the whole file unreadable, not
        // just its line.
        QCOMPARE(Kitty::style(tree.write(QStringLiteral("kitty.conf"), "background #\xff\xff\n")),
                 std::nullopt);
    }

    void includeCycleReadsEachFileOnce() {
        FileTree tree;
        // The include of kitty.conf points back at the file being read and is skipped, but the
        // background line after it still counts.
        tree.write(QStringLiteral("a.conf"),
                   "foreground #333333\ncursor #444444\ninclude kitty.conf\nbackground #555555\n");
        // The folder "sub" does not exist, so the path has to be simplified to a.conf before
        // opening. Traced in order: background #111111, then a.conf sets foreground #333333,
        // cursor #444444 and background #555555, and finally foreground becomes #222222.
        const QString main = tree.write(QStringLiteral("kitty.conf"),
                                        "background #111111\ninclude ./sub/../a.conf\nforeground #222222\n");
        QCOMPARE(describe(Kitty::style(main)),
                 QStringLiteral("background=#555555 foreground=#222222 cursor=#444444"));
    }

    // Links back to the folder give one file endless names; 2^40 of them here, as the system follows 40
    // links.
    void fileNamedThroughLinksIsReadOnce() {
        FileTree tree;
        QVERIFY(QFile::link(QStringLiteral("."), tree.path(QStringLiteral("a"))));
        QVERIFY(QFile::link(QStringLiteral("."), tree.path(QStringLiteral("b"))));
        // Both includes lead to this same file under new names, so comparing paths as text would
        // not notice the repeat. The cursor line shows that reading goes on after the skipped
        // includes.
        const QString main =
            tree.write(QStringLiteral("kitty.conf"),
                       "background #111111\ninclude a/kitty.conf\ninclude b/kitty.conf\ncursor #222222\n");
        QCOMPARE(describe(Kitty::style(main)), QStringLiteral("background=#111111 cursor=#222222"));
    }

    void sameIncludeTwiceIsReadOnce() {
        FileTree tree;
        tree.write(QStringLiteral("a.conf"), "background #222222\n");
        // Reading a.conf a second time would bring #222222 back over #111111.
        const QString main =
            tree.write(QStringLiteral("kitty.conf"), "include a.conf\nbackground #111111\ninclude a.conf\n");
        QCOMPARE(describe(Kitty::style(main)), QStringLiteral("background=#111111"));
    }

    void includesResolveAgainstTheirOwnFolder() {
        FileTree tree;
        // A decoy: #999999 would show up if the include in sub/a.conf were resolved against the
        // main file's folder.
        tree.write(QStringLiteral("b.conf"), "background #999999\n");
        // "~" stands for the home folder, and an include whose file is missing is passed over
        // without failing the load.
        tree.write(QStringLiteral("sub/b.conf"),
                   "background #123456\ninclude ~/home.conf\ninclude /nowhere/x.conf\n");
        tree.write(QStringLiteral("sub/a.conf"), "include b.conf\n");
        QFile::remove(testing::home() + QStringLiteral("/home.conf"));
        QFile home(testing::home() + QStringLiteral("/home.conf"));
        QVERIFY(home.open(QIODevice::WriteOnly));
        home.write("foreground #654321\n");
        // Flushes the text to disk before the loader opens the file.
        home.close();
        const QString main = tree.write(QStringLiteral("kitty.conf"),
                                        "include sub/a.conf\ninclude missing.conf\ncursor #000001\n");
        QCOMPARE(describe(Kitty::style(main)),
                 QStringLiteral("background=#123456 foreground=#654321 cursor=#000001"));
        // The home folder is shared by the tests in this run, so the file must not stay behind.
        home.remove();
    }

    void automaticThemes_data() {
        QTest::addColumn<QStringList>("themes"); // which of light, dark, none (no preference) exist
        QTest::addColumn<QString>("expected");
        // Main: background #000000, foreground #0000ff. Each theme sets its own background.
        QTest::newRow("none") << QStringList() << "background=#000000 foreground=#0000FF";
        // With both a light and a dark theme present, the no-preference theme has no effect.
        QTest::newRow("light and dark")
            << QStringList{"light", "dark", "none"}
            << "background=#111111 foreground=#0000FF | dark: background=#222222 foreground=#0000FF";
        // Without a dark theme there is a single scheme and no dark part.
        QTest::newRow("light only") << QStringList{"light", "none"}
                                    << "background=#111111 foreground=#0000FF";
        // The no-preference theme stands in for the missing light one, giving #333333.
        QTest::newRow("dark and no preference")
            << QStringList{"dark", "none"}
            << "background=#333333 foreground=#0000FF | dark: background=#222222 foreground=#0000FF";
        // With neither a light nor a no-preference theme, the colours of the main file serve as
        // the light side.
        QTest::newRow("dark only")
            << QStringList{"dark"}
            << "background=#000000 foreground=#0000FF | dark: background=#222222 foreground=#0000FF";
        // An unreadable theme counts as absent, so the result equals that of "dark only".
        QTest::newRow("unreadable light")
            << QStringList{"broken-light", "dark"}
            << "background=#000000 foreground=#0000FF | dark: background=#222222 foreground=#0000FF";
        QTest::newRow("empty light") << QStringList{"empty-light"} << "background=#000000 foreground=#0000FF";
    }

    void automaticThemes() {
        QFETCH(QStringList, themes);
        QFETCH(QString, expected);
        FileTree tree;
        const QString main = tree.write(QStringLiteral("kitty.conf"),
                                        "background #000000\nforeground #0000ff\nfont_size 11\n");
        // Put into the themes to show that they change colours only: neither this family nor size
        // 20 may reach the result.
        const char* fontLine = "font_family Theme Font\nfont_size 20\n";
        if (themes.contains(QLatin1String("light")))
            tree.write(QStringLiteral("light-theme.auto.conf"),
                       QByteArray("background #111111\n") + fontLine);
        // The dark background arrives through an include, so includes must work inside theme files
        // too.
        if (themes.contains(QLatin1String("dark")))
            tree.write(QStringLiteral("dark-theme.auto.conf"),
                       QByteArray("include dark-colors.conf\n") + fontLine);
        tree.write(QStringLiteral("dark-colors.conf"), "background #222222\n");
        if (themes.contains(QLatin1String("none")))
            tree.write(QStringLiteral("no-preference-theme.auto.conf"), "background #333333\n");
        // The bytes C3 28 are not valid UTF-8. The good background line before them must be lost
        // as well.
        if (themes.contains(QLatin1String("broken-light")))
            tree.write(QStringLiteral("light-theme.auto.conf"), "background #111111\n\xc3\x28");
        if (themes.contains(QLatin1String("empty-light")))
            tree.write(QStringLiteral("light-theme.auto.conf"), "");
        // Each row ends with size 11, the one from the main file.
        QCOMPARE(describe(Kitty::style(main)), expected + QStringLiteral(" | size=11"));
    }

    void configLocation() {
        const QString home = ConfigFiles::configHome();
        // An empty variable counts as unset and does not lead to "/kitty.conf".
        qputenv("KITTY_CONFIG_DIRECTORY", "");
        QCOMPARE(Kitty::configURL(), home + QStringLiteral("/kitty/kitty.conf"));
        // A folder given by the variable is used as it is, with no "kitty" level added.
        qputenv("KITTY_CONFIG_DIRECTORY", "/some/where");
        QCOMPARE(Kitty::configURL(), QStringLiteral("/some/where/kitty.conf"));
        // Has to come last, so that tests that run afterwards do not see the folder set above.
        qunsetenv("KITTY_CONFIG_DIRECTORY");
        QCOMPARE(Kitty::configURL(), home + QStringLiteral("/kitty/kitty.conf"));
    }

    // Every file, theme files included, comes through the given reader, and each only once per load.
    void readsThroughTheGivenReader() {
        // The main file and both themes include common.conf, so without reuse within one load its
        // count would be 3.
        const testing::MemoryFiles files({
            {QStringLiteral("/k/kitty.conf"), QStringLiteral("include common.conf\nforeground #010101")},
            {QStringLiteral("/k/common.conf"), QStringLiteral("background #020202")},
            {QStringLiteral("/k/dark-theme.auto.conf"),
             QStringLiteral("include common.conf\ncursor #030303")},
            {QStringLiteral("/k/no-preference-theme.auto.conf"), QStringLiteral("include common.conf")},
        });
        const TextReader reader = files.reader();
        // Held by reference, so it shows the counts of the load that follows.
        const QHash<QString, int>& reads = files.reads();
        QCOMPARE(describe(Kitty::style(QStringLiteral("/k/kitty.conf"), reader)),
                 QStringLiteral(
                     "background=#020202 foreground=#010101 | dark: background=#020202 foreground=#010101 "
                     "cursor=#030303"));
        for (auto read = reads.constBegin(); read != reads.constEnd(); ++read)
            QCOMPARE(read.value(), 1);
        QCOMPARE(reads.size(), 5); // the four files and the missing light theme
    }
};

CORVASK_TEST_MAIN(KittyTest)
#include "test_kitty.moc"
