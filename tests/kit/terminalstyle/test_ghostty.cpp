/*
 * Checks how Ghostty configuration becomes a terminal style, from single settings through includes
 * and themes to the standard file locations. A load reads every configuration file given, follows
 * config-file lines as it meets them and lays the settings over the chosen theme, with a separate
 * dark style when light and dark themes differ. The tests compare the text from describe(), so one
 * string shows which source won each slot. Theme tests rely on the order of the theme folders, and
 * the locations test changes environment variables that it must put back.
 */
#include "kit/terminalstyle/ghostty.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/memory_files.h"
#include "support/terminal_style_text.h"

#include <QDir>
#include <QFile>

using namespace corvask;
using testing::describe;
using testing::FileTree;

namespace {

// A configuration in `tree`, loaded with the tree's two theme folders.
std::optional<TerminalStyle> loadConfig(const FileTree& tree, const QByteArray& config) {
    // "themes" comes before "bundled", so a theme found in both is taken from "themes". A folder
    // that the test never creates does no harm to the load.
    return Ghostty::load({tree.write(QStringLiteral("config"), config)},
                         {tree.path(QStringLiteral("themes")), tree.path(QStringLiteral("bundled"))});
}

} // namespace

class GhosttyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void settings_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << "";
        // A colour may be bare hex, quoted with either mark, or a name. selection-foreground is in
        // the input but leaves no trace in the expected text.
        QTest::newRow("named slots")
            << QByteArray("background = 282c34\nforeground = \"#282c34\"\ncursor-color = red\n"
                          "selection-background = '#abc'\nselection-foreground = #000000")
            << "background=#282C34 foreground=#282C34 cursor=#FF0000 selection=#AABBCC";
        // An invalid colour is ignored and the earlier one stands. An invalid font size behaves
        // the other way: it clears the size, as a row below shows.
        QTest::newRow("bad colour keeps earlier")
            << QByteArray("background = #111111\nbackground = notacolor") << "background=#111111";
        // After the first '=' the value splits again into index and colour. A plus sign, spaces
        // around the index and leading '=' signs are accepted, so "==5=#000005" sets slot 5. In
        // "6==#000006" the colour text is "=#000006", which is no colour. Index 16, index -1, the
        // letter x, and a missing index or colour are dropped as well.
        QTest::newRow("palette forms")
            << QByteArray(
                   "palette = 3=#ff0000\npalette = 4 = #00ff00\npalette = +2=red\npalette = ==5=#000005\n"
                   "palette = 6==#000006\npalette = 16=#ffffff\npalette = -1=#000000\npalette = x=#000000\n"
                   "palette = =#000000\npalette = 7=\npalette = 0=0=0")
            << "ansi2=#FF0000 ansi3=#FF0000 ansi4=#00FF00 ansi5=#000005";
        // The empty family is passed over, then the first real one stays. Colours work the other
        // way round, with the last one winning.
        QTest::newRow("first font family wins")
            << QByteArray("font-family = \nfont-family = A\nfont-family = B") << " | font=A";
        QTest::newRow("font size") << QByteArray("font-size = 13.5") << " | size=13.5";
        QTest::newRow("bad size clears") << QByteArray("font-size = 14\nfont-size = big") << "";
        // The quotes protect the leading space from trimming, and a number with a space in front
        // is not accepted.
        QTest::newRow("size with space") << QByteArray("font-size = \" 14\"") << "";
        QTest::newRow("nan size") << QByteArray("font-size = nan") << "";
        // The second line has no '=' and so sets nothing. The others end in turn with \r\n, \r,
        // \v, \f followed by U+2028, and \n; the last three bytes before "palette = 2" are U+2028
        // in UTF-8.
        QTest::newRow("lines and comments")
            << QByteArray("# background = #ffffff\nbackground #ffffff\r\nforeground = #000001\rcursor-color "
                          "= #000002\v"
                          "palette = 1=#000003\f\xe2\x80\xa8palette = 2=#000004\n\n")
            << "foreground=#000001 cursor=#000002 ansi1=#000003 ansi2=#000004";
    }

    void settings() {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        FileTree tree;
        QCOMPARE(describe(loadConfig(tree, config)), expected);
    }

    void noConfiguration() {
        FileTree tree;
        // With nothing readable the result is nullopt, and a file that is not valid UTF-8 counts
        // as unreadable too.
        QCOMPARE(Ghostty::load({tree.path(QStringLiteral("a")), tree.path(QStringLiteral("b"))}, {}),
                 std::nullopt);
        tree.write(QStringLiteral("latin1"), "background = caf\xe9\n");
        QCOMPARE(Ghostty::load({tree.path(QStringLiteral("latin1"))}, {}), std::nullopt);
    }

    void bothConfigurationFiles() {
        FileTree tree;
        const QString first =
            tree.write(QStringLiteral("first"), "background = #111111\nfont-family = One\ntheme = A\n");
        const QString second =
            tree.write(QStringLiteral("second"), "background = #222222\nfont-family = Two\ntheme = B\n");
        tree.write(QStringLiteral("themes/A"), "foreground = #aaaaaa\n");
        tree.write(QStringLiteral("themes/B"), "foreground = #bbbbbb\n");
        // Both files are applied in order, unlike a search that stops at the first hit. The later
        // background and the later theme win, B giving #BBBBBB, while the font family stays with
        // the first file.
        QCOMPARE(describe(Ghostty::load({first, second}, {tree.path(QStringLiteral("themes"))})),
                 QStringLiteral("background=#222222 foreground=#BBBBBB | font=One"));
    }

    void includes() {
        FileTree tree;
        tree.write(QStringLiteral("sub/extra.conf"),
                   "background = #222222\nforeground = #222222\nfont-family = Included\nfont-size = 20\n"
                   "config-file = deeper.conf\n");
        tree.write(QStringLiteral("sub/deeper.conf"), "cursor-color = #333333\n"); // relative to sub/
        // A decoy beside the main file: resolving deeper.conf against the wrong folder would turn
        // the cursor #FFFFFF.
        tree.write(QStringLiteral("deeper.conf"), "cursor-color = #ffffff\n");
        // An include takes effect at its own position. It overrides the background set before it,
        // and the foreground set after it overrides the include in turn. "Included" comes before
        // "Own", so it is the first family and wins. Missing includes are skipped with or without
        // the leading '?'.
        QCOMPARE(
            describe(loadConfig(
                tree, "background = #111111\nconfig-file = ?missing.conf\nconfig-file = missing.conf\n"
                      "config-file = sub/extra.conf\nforeground = #444444\nfont-family = Own\n")),
            QStringLiteral("background=#222222 foreground=#444444 cursor=#333333 | font=Included | size=20"));
    }

    void includeCycles() {
        FileTree tree;
        // The file includes itself directly and again through other, which spells it "./self".
        // Both are skipped, and the lines after the skipped include still count.
        const QString self = tree.write(QStringLiteral("self"),
                                        "palette = 1=#000001\nconfig-file = self\nconfig-file = other\n");
        tree.write(QStringLiteral("other"), "config-file = ./self\nbackground = #000002\n");
        QCOMPARE(describe(Ghostty::load({self}, {})), QStringLiteral("background=#000002 ansi1=#000001"));

        // An include of the second configuration file makes the loop skip it afterwards.
        const QString first =
            tree.write(QStringLiteral("first"), "config-file = second\nforeground = #000003\n");
        const QString second = tree.write(QStringLiteral("second"), "foreground = #000004\n");
        // The include sets #000004 and first then sets #000003. Applying second again in its turn
        // would bring #000004 back.
        QCOMPARE(describe(Ghostty::load({first, second}, {})), QStringLiteral("foreground=#000003"));
    }

    // Links back to the folder give one file endless names; 2^40 of them here, as the system follows 40
    // links.
    void fileNamedThroughLinksIsReadOnce() {
        FileTree tree;
        // Both links point to their own folder, so config, a/config and a/b/config all open the
        // same file. Cleaning the path as text keeps these names apart, so recognising the file
        // takes more than comparing spellings.
        QVERIFY(QFile::link(QStringLiteral("."), tree.path(QStringLiteral("a"))));
        QVERIFY(QFile::link(QStringLiteral("."), tree.path(QStringLiteral("b"))));
        const QString config =
            tree.write(QStringLiteral("config"),
                       "background = #111111\nconfig-file = a/config\nconfig-file = b/config\n");
        QCOMPARE(describe(Ghostty::load({config}, {})), QStringLiteral("background=#111111"));
    }

    void themes_data() {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("expected");
        // themes/ holds Dracula, Day, Night, Same; bundled/ holds Dracula and Bundled; ~/themes/mine exists.
        QTest::newRow("first folder wins") << QByteArray("theme = Dracula\nforeground = #ffffff")
                                           << "background=#000001 foreground=#FFFFFF ansi1=#000001";
        QTest::newRow("second folder") << QByteArray("theme = Bundled") << "background=#000002";
        // The file's own background goes over both themes, while each foreground comes from its
        // own theme.
        QTest::newRow("light and dark")
            << QByteArray("theme = light:Day, dark:Night\nbackground = #ffffff")
            << "background=#FFFFFF foreground=#0000DA | dark: background=#FFFFFF foreground=#00000E";
        // One theme for both modes yields a single style without a dark part.
        QTest::newRow("same name twice")
            << QByteArray("theme = light:Same,dark:Same") << "background=#000005";
        // With only a dark theme named, that theme serves as the single style.
        QTest::newRow("dark only") << QByteArray("theme = dark:Night")
                                   << "background=#00000E foreground=#00000E";
        QTest::newRow("path in home") << QByteArray("theme = ~/themes/mine") << "background=#000007";
        // A theme that cannot be found does not spoil the load; the file's own settings remain.
        QTest::newRow("missing theme")
            << QByteArray("theme = Missing\nbackground = #101010") << "background=#101010";
        QTest::newRow("later theme wins")
            << QByteArray("theme = Dracula\ntheme = Bundled") << "background=#000002";
        // The theme file also holds a font and a theme line of its own. Neither has an effect: no
        // font appears, and the background stays #000001 instead of Bundled's #000002.
        QTest::newRow("theme font ignored")
            << QByteArray("theme = Dracula\nfont-size = 9") << "background=#000001 ansi1=#000001 | size=9";
    }

    void themes() {
        QFETCH(QByteArray, config);
        QFETCH(QString, expected);
        FileTree tree;
        tree.write(QStringLiteral("themes/Dracula"),
                   "background = #000001\npalette = 1=#000001\nfont-family = Theme Font\ntheme = Bundled\n");
        // The same name in the second folder with another background, to show which folder was
        // searched first.
        tree.write(QStringLiteral("bundled/Dracula"), "background = #0000ff\n");
        tree.write(QStringLiteral("bundled/Bundled"), "background = #000002\n");
        tree.write(QStringLiteral("themes/Day"), "background = #0000da\nforeground = #0000da\n");
        // Night has no colours of its own, so its row passes only if includes work inside themes
        // and resolve against the theme's folder.
        tree.write(QStringLiteral("themes/Night"), "config-file = night-colors\n");
        tree.write(QStringLiteral("themes/night-colors"), "background = #00000e\nforeground = #00000e\n");
        tree.write(QStringLiteral("themes/Same"), "background = #000005\n");
        // This theme lies outside the FileTree, in the test's home folder, because the row reaches
        // it through '~'. It is therefore written and removed by hand for every row.
        QDir(testing::home()).mkpath(QStringLiteral("themes"));
        QFile mine(testing::home() + QStringLiteral("/themes/mine"));
        QVERIFY(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mine.write("background = #000007\n");
        // Closing flushes the text to disk; without it the load could find an empty file.
        mine.close();
        QCOMPARE(describe(loadConfig(tree, config)), expected);
        mine.remove();
    }

    void themePair_data() {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        QTest::newRow("plain") << "Dracula"
                               << "Dracula"
                               << "Dracula";
        QTest::newRow("both") << "light:Day,dark:Night"
                              << "Day"
                              << "Night";
        // Order and surrounding spaces do not matter; the prefix decides the side.
        QTest::newRow("spaced and reversed") << " dark:Night , light:Day "
                                             << "Day"
                                             << "Night";
        // The second light entry replaces the first, and as no dark one is given, B fills that
        // side too.
        QTest::newRow("later wins") << "light:A,light:B"
                                    << "B"
                                    << "B";
        // The prefix is matched by case, so "Light:Day" is not recognised and Night fills both
        // sides.
        QTest::newRow("prefix case") << "Light:Day,dark:Night"
                                     << "Night"
                                     << "Night";
        // A comma alone does not split the value. Without any prefix the whole text is one theme
        // name.
        QTest::newRow("no prefix kept whole") << "a, b"
                                              << "a, b"
                                              << "a, b";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void themePair() {
        QFETCH(QString, theme);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        QCOMPARE(Ghostty::themePair(theme), std::make_pair(light, dark));
    }

    void locations() {
        const QString home = QDir::homePath();
        const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedData = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_CONFIG_HOME", "/xdg");
        // Without the variable, the XDG defaults /usr/local/share and /usr/share apply, in that
        // order.
        qunsetenv("XDG_DATA_DIRS");
        QCOMPARE(Ghostty::configFiles(),
                 (QStringList{
                     QStringLiteral("/xdg/ghostty/config"),
                     home + QStringLiteral("/Library/Application Support/com.mitchellh.ghostty/config")}));
        QCOMPARE(Ghostty::themeFolders(),
                 (QStringList{QStringLiteral("/xdg/ghostty/themes"),
                              QStringLiteral("/Applications/Ghostty.app/Contents/Resources/ghostty/themes"),
                              QStringLiteral("/usr/local/share/ghostty/themes"),
                              QStringLiteral("/usr/share/ghostty/themes")}));
        // The relative and the empty entry are dropped, and the trailing slash does not double.
        // mid(2) skips the two folders that do not depend on this variable.
        qputenv("XDG_DATA_DIRS", "/opt/share:relative::/usr/share/");
        QCOMPARE(Ghostty::themeFolders().mid(2), (QStringList{QStringLiteral("/opt/share/ghostty/themes"),
                                                              QStringLiteral("/usr/share/ghostty/themes")}));
        qputenv("XDG_CONFIG_HOME", savedConfig);
        qputenv("XDG_DATA_DIRS", savedData);
        // qgetenv gives an empty array for an unset variable too, so an empty saved value is
        // turned back into an unset one.
        if (savedData.isEmpty()) qunsetenv("XDG_DATA_DIRS");
    }

    // Configuration, includes and themes all come through the given reader, each once per load.
    void readsThroughTheGivenReader() {
        // /g/colors is needed three times: by the configuration, through a relative name, and by
        // both themes, through the full path. The spellings must resolve to one path for the
        // single read checked below.
        const testing::MemoryFiles files({
            {QStringLiteral("/g/config"),
             QStringLiteral("config-file = colors\ntheme = light:Day,dark:Night")},
            {QStringLiteral("/g/colors"), QStringLiteral("background = #010101")},
            {QStringLiteral("/t/Day"), QStringLiteral("config-file = /g/colors\nforeground = #020202")},
            {QStringLiteral("/t/Night"), QStringLiteral("config-file = /g/colors\nforeground = #030303")},
        });
        const TextReader reader = files.reader();
        const QHash<QString, int>& reads = files.reads();
        // Both styles carry the shared background. Loading the dark side must therefore apply
        // /g/colors again even though its text is not read again.
        QCOMPARE(describe(Ghostty::load({QStringLiteral("/g/config")}, {QStringLiteral("/t")}, reader)),
                 QStringLiteral(
                     "background=#010101 foreground=#020202 | dark: background=#010101 foreground=#030303"));
        QCOMPARE(reads.value(QStringLiteral("/g/colors")), 1);
    }
};

CORVASK_TEST_MAIN(GhosttyTest)
#include "test_ghostty.moc"
