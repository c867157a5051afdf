/*
 * Checks how a WezTerm Lua config is read as text, without running Lua, and how the colour scheme
 * it names is found among TOML files. Config text has its comments stripped and its colors table
 * cut out; the scheme's colours come first and the config's own colours are laid over them. Most
 * checks work on files held in memory, while sorting and the large lookup use a real folder. The
 * order of both the config candidates and the scheme files decides the result, so several checks
 * pin down order as well as content.
 */
#include "kit/terminalstyle/scheme_files.h"
#include "kit/terminalstyle/wezterm.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/memory_files.h"
#include "support/terminal_style_text.h"

#include <QFileInfo>

using namespace corvask;
using testing::describe;
using testing::FileTree;
using testing::MemoryFiles;

namespace {

const QString config = QStringLiteral("/c/wezterm.lua");

QString describe(const std::optional<WezTerm::ConfigReading>& reading) {
    if (!reading) return QStringLiteral("none");
    QString text = testing::describe(reading->style);
    if (reading->missingScheme) text += QStringLiteral(" | missing=") + *reading->missingScheme;
    return text;
}

// Drops the folder, which differs from run to run for a temporary tree, so that only names and
// their order are compared.
QStringList names(const QStringList& files) {
    QStringList result;
    for (const QString& file : files)
        result.append(QFileInfo(file).fileName());
    return result;
}

} // namespace

class WezTermTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void configText_data() {
        QTest::addColumn<QString>("lua");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing") << "return {}"
                                 << "";
        QTest::newRow("font size") << "config.font_size = 13.5"
                                   << " | size=13.5";
        // A size such as 1.2.3 is rejected whole; it is not cut down to 1.2.
        QTest::newRow("two decimal points") << "config.font_size = 1.2.3"
                                            << "";
        QTest::newRow("plain font") << "config.font = wezterm.font 'Fira Code'"
                                    << " | font=Fira Code";
        QTest::newRow("font table")
            << "config.font = wezterm.font({ family = \"JetBrains Mono\", weight = 'Bold' })"
            << " | font=JetBrains Mono";
        // Of a fallback list only the first family is reported.
        QTest::newRow("fallback list") << "font = wezterm.font_with_fallback { 'Iosevka', 'Noto Emoji' }"
                                       << " | font=Iosevka";
        QTest::newRow("commented out") << "-- config.font_size = 20\nlocal x = 1 -- font_size = 21"
                                       << "";
        // Comments are cut without regard to quotes, so the line ends at 'A and, with no closing
        // quote left, yields no font.
        QTest::newRow("dashes cut quoted text") << "font = wezterm.font 'A--B'"
                                                << "";
        // Only keys directly inside colors count, so the background of tab_bar must not replace
        // the outer one. The short form #ABC widens to #AABBCC, 0x works like #, and 'nope' leaves
        // the cursor unset.
        QTest::newRow("colors table")
            << "config.colors = {\n  background = '#000000',\n  tab_bar = { background = '#ffffff' },\n"
               "  foreground = \"#ABC\", cursor_bg = 'nope', selection_bg = '0x102030',\n}"
            << "background=#000000 foreground=#AABBCC selection=#102030";
        QTest::newRow("nested table only") << "colors = { tab_bar = { background = '#ffffff' } }"
                                           << "";
        // In Lua text an entry that is no colour is dropped and the later ones move up, so '#0f0',
        // written third, becomes ansi1. TOML scheme files keep positions instead. A ninth bright
        // colour has no slot and is ignored.
        QTest::newRow("lists drop what is no colour")
            << "colors = { ansi = { '#000', 'word', '#0f0' }, brights = "
               "{'#100','#200','#300','#400','#500','#600',"
               "'#700','#800','#900'} }"
            << "ansi0=#000000 ansi1=#00FF00 ansi8=#110000 ansi9=#220000 ansi10=#330000 ansi11=#440000 "
               "ansi12=#550000 ansi13=#660000 ansi14=#770000 ansi15=#880000";
        QTest::newRow("unclosed table") << "colors = { background = '#000000'"
                                        << "";
        // The key must be the whole word colors, not the tail of a longer name.
        QTest::newRow("word ending in colors") << "mycolors = { background = '#000000' }"
                                               << "";
    }

    void configText() {
        QFETCH(QString, lua);
        QFETCH(QString, expected);
        MemoryFiles files({{config, lua}});
        QCOMPARE(describe(WezTerm::readConfig({config}, {}, files.reader())), expected);
    }

    // The first candidate that can be read supplies the settings, so size 11 beats 12 and the
    // missing path is passed over. The read count shows that the later file is still opened once.
    void firstReadableCandidateWinsButAllAreRead() {
        MemoryFiles files({{"/home/.wezterm.lua", "font_size = 11"}, {config, "font_size = 12"}});
        QCOMPARE(
            describe(WezTerm::readConfig({"/missing", "/home/.wezterm.lua", config}, {}, files.reader())),
            QStringLiteral(" | size=11"));
        QCOMPARE(files.reads().value(config), 1);
        QCOMPARE(describe(WezTerm::readConfig({"/missing"}, {}, files.reader())), QStringLiteral("none"));
    }

    void schemeLookup_data() {
        QTest::addColumn<QString>("lua");
        QTest::addColumn<QString>("expected");
        // The file name without its ending matches first by exact case: batman.toml comes earlier
        // in the list but does not answer to 'Batman'. Batman.toml does, although its metadata
        // carries another name.
        QTest::newRow("by file name") << "config.color_scheme = 'Batman'"
                                      << "background=#111111";
        QTest::newRow("by metadata name") << "config.color_scheme = \"Robin\""
                                          << "background=#222222";
        // Both files claim the name 'Twice', and the one earlier in the list wins.
        QTest::newRow("first of two matches") << "color_scheme = 'Twice'"
                                              << "background=#333333";
        QTest::newRow("commented out") << "-- color_scheme = 'Batman'"
                                       << "";
        // A name with no matching file is reported as missing, since its colours cannot be known
        // from the files given.
        QTest::newRow("built in") << "color_scheme = 'Builtin Dark'"
                                  << " | missing=Builtin Dark";
        QTest::newRow("built in with colors")
            << "color_scheme = 'Builtin Dark'\ncolors = { foreground = '#010203' }"
            << "foreground=#010203 | missing=Builtin Dark";
        // The config's own colours replace the scheme's background #111111 slot by slot, and add
        // slots that the scheme lacks.
        QTest::newRow("colors override scheme")
            << "color_scheme = 'Batman'\ncolors = { background = '#444444', ansi = { '#555555' } }"
            << "background=#444444 ansi0=#555555";
        // An empty file still counts as a match by name: no colours, but nothing missing either.
        QTest::newRow("empty scheme file is found") << "color_scheme = 'Blank'"
                                                    << "";
    }

    void schemeLookup() {
        QFETCH(QString, lua);
        QFETCH(QString, expected);
        MemoryFiles files({
            {config, lua},
            {"/s/Blank.toml", ""},
            {"/s/batman.toml", "[metadata]\nname = 'Robin'\n[colors]\nbackground = '#222222'"},
            {"/s/Batman.toml", "[metadata]\nname = 'Someone else'\n[colors]\nbackground = '#111111'"},
            {"/s/scheme 2.toml", "metadata.name = 'Twice'\ncolors.background = '#333333'"},
            {"/s/scheme 10.toml", "metadata.name = 'Twice'\ncolors.background = '#999999'"},
            {"/s/number.toml", "metadata.name = 7"},
        });
        // The first path has no content in the set above and so fails to read, and number.toml has
        // a name that is not text. The search has to step over both to reach the files behind
        // them.
        const QStringList schemes = {"/s/unreadable.toml", "/s/number.toml", "/s/batman.toml",
                                     "/s/Batman.toml",     "/s/Blank.toml",  "/s/scheme 2.toml",
                                     "/s/scheme 10.toml"};
        QCOMPARE(describe(WezTerm::readConfig({config}, schemes, files.reader())), expected);
    }

    void schemeFile_data() {
        QTest::addColumn<QString>("toml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("named colours")
            << "[colors]\nbackground = '#010101'\nforeground = '#020202'\n"
               "cursor_bg = '#030303'\nselection_bg = '#040404'\ncursor_fg = '#050505'"
            << "background=#010101 foreground=#020202 cursor=#030303 selection=#040404";
        QTest::newRow("wrong kinds") << "colors.background = 5\ncolors.ansi = [1, 2]"
                                     << "";
        // Here the bad second entry leaves ansi1 unset and '#0f0' stays at index 2, unlike in a
        // Lua list.
        QTest::newRow("unparsable keeps positions") << "colors.ansi = ['#000', 'word', '#0f0']"
                                                    << "ansi0=#000000 ansi2=#00FF00";
        // A single text is treated as a list of one, which fills the first bright slot, ansi8.
        QTest::newRow("single text") << "colors.brights = '#fff'"
                                     << "ansi8=#FFFFFF";
        // '#1' is no colour, so index 0 stays empty. The next seven entries fill 1 to 7, and
        // '#800' at index 8 is dropped rather than spilling into the bright slots.
        QTest::newRow("nine entries")
            << "colors.ansi = ['#1', '#100','#200','#300','#400','#500','#600','#700','#800']"
            << "ansi1=#110000 ansi2=#220000 ansi3=#330000 ansi4=#440000 ansi5=#550000 ansi6=#660000 "
               "ansi7=#770000";
    }

    void schemeFile() {
        QFETCH(QString, toml);
        QFETCH(QString, expected);
        QCOMPARE(describe(WezTerm::schemeStyle(toml)), expected);
    }

    void blocks() {
        QCOMPARE(WezTerm::colorsBlock(QStringLiteral("colors={a={b}")), std::nullopt);
        // The block ends at the brace that matches its opening one, so the spare brace after it is
        // left out. The unbalanced texts around this case give no block at all.
        QCOMPARE(WezTerm::colorsBlock(QStringLiteral("x.colors = {a={b}} }")), QStringLiteral("a={b}"));
        QCOMPARE(WezTerm::colorsBlock(QStringLiteral("colors = {")), std::nullopt);
        QCOMPARE(WezTerm::topLevelText(QStringLiteral("a=1, t={b=2, {c}}, d=3")),
                 QStringLiteral("a=1, t=, d=3"));
        // A block comment opener is handled as a line comment, so the text on the following line
        // stays. Windows line ends and U+2028 both count as line breaks and come out as \n.
        QCOMPARE(WezTerm::stripComments(QStringLiteral("a -- x\r\n\r\n--[[ block\nb\u2028c")),
                 QStringLiteral("a \n\nb\nc"));
    }

    // Digits sort by value, so 2 comes before 10. Hidden files and endings in capitals are
    // included, but a file called just "toml" has no ending, and d.toml.bak counts as bak. A
    // missing folder gives an empty list.
    void schemeFilesSortLikeAFileManager() {
        FileTree tree;
        for (const char* name : {"scheme 10.toml", "scheme 2.toml", "b.TOML", "A.toml", ".hidden.toml",
                                 "c.txt", "d.toml.bak", "toml"})
            tree.write(QLatin1String(name), "");
        QCOMPARE(names(schemeFiles(tree.path(), {"toml"})),
                 (QStringList{".hidden.toml", "A.toml", "b.TOML", "scheme 2.toml", "scheme 10.toml"}));
        QCOMPARE(names(schemeFiles(tree.path(), {"txt", "bak"})), (QStringList{"c.txt", "d.toml.bak"}));
        QCOMPARE(schemeFiles(tree.path(QStringLiteral("missing")), {"toml"}), QStringList());
    }

    // Uses files on disk and the default reader. The file names start with a small s, so 'Scheme
    // 999' can match only through the metadata, and in sorted order it is the last of the 1000.
    // Its number padded to six digits is read as the colour #000999.
    void schemeAmongManyFiles() {
        FileTree tree;
        for (int i = 0; i < 1000; ++i)
            tree.write(QStringLiteral("colors/scheme %1.toml").arg(i),
                       QStringLiteral("[metadata]\nname = 'Scheme %1'\n[colors]\nbackground = '#%2'\n")
                           .arg(i)
                           .arg(i, 6, 10, QLatin1Char('0'))
                           .toUtf8());
        const QString lua = tree.write(QStringLiteral("wezterm.lua"), "config.color_scheme = 'Scheme 999'\n");
        const QStringList schemes = schemeFiles(tree.path(QStringLiteral("colors")), {"toml"});
        QCOMPARE(schemes.size(), 1000);
        QCOMPARE(QFileInfo(schemes[2]).fileName(), QStringLiteral("scheme 2.toml"));
        QCOMPARE(describe(WezTerm::readConfig({lua}, schemes)), QStringLiteral("background=#000999"));
    }

    void linuxLocations() {
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/xdg");
        // The file in the home folder is listed before the XDG one, and readConfig prefers earlier
        // candidates.
        QCOMPARE(WezTerm::configFiles(), (QStringList{testing::home() + QStringLiteral("/.wezterm.lua"),
                                                      "/xdg/wezterm/wezterm.lua"}));
        QCOMPARE(WezTerm::schemesFolder(), QStringLiteral("/xdg/wezterm/colors"));
        qputenv("XDG_CONFIG_HOME", saved);
    }
};

CORVASK_TEST_MAIN(WezTermTest)
#include "test_wezterm.moc"
