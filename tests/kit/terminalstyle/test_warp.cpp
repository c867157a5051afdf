/*
 * Checks how Warp's settings and theme files are turned into terminal styles, through tables whose
 * rows pair an input text with an expected description. The checks climb from the small YAML
 * reader through theme and base16 text and the built-in themes to whole settings files, where
 * these pieces meet. Styles are compared as one line of text, so a colour that should be absent
 * shows up as a mismatch just as a wrong one does. Settings and custom themes are served from
 * memory, which lets a row point at a file that cannot be read simply by not listing it.
 */
#include "kit/terminalstyle/warp.h"
#include "support/isolation.h"
#include "support/memory_files.h"
#include "support/terminal_style_text.h"

using namespace corvask;
using testing::describe;
using testing::MemoryFiles;

namespace {

// Relative theme paths are resolved from this file's folder, so 'themes/ocean.yaml' in a row means
// /h/.warp/themes/ocean.yaml.
const QString settings = QStringLiteral("/h/.warp/settings.toml");

// Overload for a whole reading: "none" stands for no reading at all, which differs from a reading
// whose style is empty. The inner call is qualified because this overload hides the imported
// describe inside the namespace.
QString describe(const std::optional<Warp::SettingsReading>& reading) {
    if (!reading) return QStringLiteral("none");
    QString text = testing::describe(reading->style);
    if (reading->missingTheme) text += QStringLiteral(" | missing=") + *reading->missingTheme;
    return text;
}

QString builtIn(const char* name) {
    return testing::describe(Warp::builtInThemes().value(QLatin1String(name)));
}

// QHash has no defined iteration order, so the entries are sorted to give one fixed text, such as
// "a.b.c=1;a.d=2;e=3".
QString yaml(const QHash<QString, QString>& values) {
    QStringList entries;
    for (auto it = values.begin(); it != values.end(); ++it)
        entries.append(it.key() + QLatin1Char('=') + it.value());
    entries.sort();
    return entries.join(QLatin1Char(';'));
}

} // namespace

class WarpTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void yamlSubset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nesting") << "a:\n  b:\n    c: 1\n  d: 2\ne: 3"
                                 << "a.b.c=1;a.d=2;e=3";
        // A key without a value opens a parent, and the next key at the same indentation closes it
        // again. So b leaves no entry and c belongs to a, not to a.b.
        QTest::newRow("sibling parent closes") << "a:\n  b:\n  c: 1"
                                               << "a.c=1";
        // Quotes are taken off keys and values, and a colon inside a quoted key does not split it.
        // A quote that is not closed stays in the value.
        QTest::newRow("quotes") << "'k': \"v\"\n\"a:b\": 'x'\nq: 'unclosed"
                                << "a:b=x;k=v;q='unclosed";
        // Only the first separating colon counts, so 10:30 survives whole. The url line, whose
        // colons have no space after them, gives no entry.
        QTest::newRow("later colon") << "time: 10:30\nurl:http://x"
                                     << "time=10:30";
        // An unquoted # after a space starts a comment, which leaves bg without a value and so
        // without an entry. In a#b there is no space before it, and in '#1' it is quoted, so both
        // are kept.
        QTest::newRow("comments") << "# c\nbg: #000000\nfg: \"#111111\"  # note\nx: a#b\ny: '#1' #c"
                                  << "fg=#111111;x=a#b;y=#1";
        // The comment rule empties background, which then acts as a parent for the indented line
        // below it. The colour therefore lands in background.top.
        QTest::newRow("unquoted hash makes a parent") << "background: #000000\n  top: '#111'"
                                                      << "background.top=#111";
        QTest::newRow("sequences and markers") << "---\n- a: 1\nk: v"
                                               << "k=v";
        // The tab does not count as depth, so b ends up at the top level instead of under a.
        QTest::newRow("tabs are no indentation") << "a:\n\tb: 1"
                                                 << "b=1";
        QTest::newRow("later duplicate wins") << "a: 1\na: 2"
                                              << "a=2";
        QTest::newRow("carriage returns") << "a:\r\n  b: 1\r\n"
                                          << "a.b=1";
    }

    void yamlSubset() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(yaml(Warp::parseYAML(text)), expected);
    }

    void themeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Names map to palette slots: white under normal is 7 and red under bright is 8 + 1 = 9.
        // The accent is ignored because a cursor colour is given, and purple is not a known slot
        // name, so neither appears in the result.
        QTest::newRow("plain")
            << "background: '#010101'\nforeground: '#020202'\ncursor: '#030303'\naccent: '#040404'\n"
               "terminal_colors:\n  normal:\n    black: '#000010'\n    white: '#000017'\n"
               "  bright:\n    red: '#000019'\n    purple: '#ffffff'\n"
            << "background=#010101 foreground=#020202 cursor=#030303 ansi0=#000010 ansi7=#000017 "
               "ansi9=#000019";
        // Without a cursor key the accent supplies the cursor, here through its left half. For a
        // vertical background gradient the top colour stands for the whole.
        QTest::newRow("gradient and accent pair")
            << "background:\n  top: '#111111'\n  bottom: '#222222'\naccent:\n  left: '#333333'\n  right: "
               "'#444444'"
            << "background=#111111 cursor=#333333";
        QTest::newRow("left gradient") << "background:\n  left: '#111111'\n  right: '#222222'"
                                       << "background=#111111";
        // With both present, left is preferred to top, although top is written first.
        QTest::newRow("top then left") << "background:\n  top: '#111111'\n  left: '#222222'"
                                       << "background=#222222";
        // A plain accent that is no colour leaves the cursor unset; accent.left is not tried as a
        // second choice, even though it holds a usable colour.
        QTest::newRow("bad accent stops the search")
            << "accent: nope\naccent_x: 1\naccent:\n  left: '#333333'"
            << "";
        QTest::newRow("first accent key decides") << "accent:\n  top: '#333333'\n  left: '#444444'"
                                                  << "cursor=#444444";
        QTest::newRow("no colour keys") << "name: Ocean\ndetails: darker"
                                        << "";
    }

    void themeText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(describe(Warp::themeStyle(text)), expected);
    }

    // Builds a scheme in which each colour repeats its own index, so the result shows which base
    // entry fed which slot: base05 is #050505 and appears as foreground, cursor and ansi7.
    void base16() {
        QString text;
        for (int i = 0; i < 16; ++i)
            text += QStringLiteral("base%1: \"%2\"\n")
                        .arg(QString::number(i, 16).toUpper().rightJustified(2, '0'),
                             QString::number(i, 16).rightJustified(2, '0').repeated(3));
        // Spoils one entry with a word that is not accepted as a colour here. Both slots fed by
        // base0B, ansi2 and ansi10, must then be absent while the rest stay.
        text.replace(QLatin1String("base0B: \"0b0b0b\""), QLatin1String("base0B: \"green\""));
        QCOMPARE(describe(Warp::base16Style(text)),
                 QStringLiteral(
                     "background=#000000 foreground=#050505 cursor=#050505 selection=#020202 "
                     "ansi0=#000000 ansi1=#080808 ansi3=#0A0A0A ansi4=#0D0D0D ansi5=#0E0E0E ansi6=#0C0C0C "
                     "ansi7=#050505 ansi8=#030303 ansi9=#080808 ansi11=#0A0A0A ansi12=#0D0D0D "
                     "ansi13=#0E0E0E ansi14=#0C0C0C ansi15=#070707"));
    }

    // Many themes differ only in background, foreground and cursor, so the six palettes are
    // written once and shared between rows. Each palette lists slots 0 to 15 in order, the normal
    // eight first and the bright eight after them.
    void builtInThemes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("named"); // background, foreground, cursor
        QTest::addColumn<QString>("palette");
        const QString a = "#616161 #FF8272 #B4FA72 #FEFDC2 #A5D5FE #FF8FFD #D0D1FE #F1F1F1 "
                          "#8E8E8E #FFC4BD #D6FCB9 #FEFDD5 #C1E3FE #FFB1FE #E5E6FE #FEFFFF";
        const QString b = "#000000 #FF5555 #50FA7B #F1FA8C #BD93F9 #FF79C6 #8BE9FD #BBBBBB "
                          "#555555 #FF5555 #50FA7B #F1FA8C #CAA9FA #FF79C6 #8BE9FD #FFFFFF";
        const QString c = "#073642 #DC322F #859900 #B58900 #268BD2 #D33682 #2AA198 #EEE8D5 "
                          "#002B36 #CB4B16 #586E75 #657B83 #839496 #6C71C4 #93A1A1 #FDF6E3";
        const QString d = "#212121 #C30771 #10A778 #A89C14 #008EC4 #523C79 #20A5BA #E0E0E0 "
                          "#212121 #FB007A #5FD7AF #F3E430 #20BBFC #6855DE #4FB8CC #F1F1F1";
        const QString e = "#282828 #CC241D #98971A #D79921 #458588 #B16286 #689D6A #A89984 "
                          "#928374 #FB4934 #B8BB26 #FABD2F #83A598 #D3869B #8EC07C #EBDBB2";
        const QString f = "#FBF1C7 #CC241D #98971A #D79921 #458588 #B16286 #689D6A #7C6F64 "
                          "#928374 #9D0006 #79740E #B57614 #076678 #8F3F71 #427B58 #3C3836";
        const struct {
            const char* name;
            const char* named;
            QString palette;
        } rows[] = {
            {"dark", "#000000 #FFFFFF #00C2FF", a},
            {"dracula", "#282A36 #F8F8F2 #FF79C6", b},
            {"fancy_dracula", "#252630 #FFFFFF #BCA1F6", b},
            {"cyber_wave", "#002633 #FFFFFF #007972", a},
            {"solarized_dark", "#002B36 #F8F8F2 #CB4B16", c},
            {"willow_dream", "#206169 #FFFFFF #F9AEA8", a},
            {"light", "#FFFFFF #111111 #00C2FF", d},
            {"dark_city", "#0C252D #FFFFFF #E9072D", a},
            {"gruvbox_dark", "#282828 #EBDBB2 #FC802D", e},
            {"red_rock", "#342425 #FFFFFF #9F4147", a},
            {"jelly_fish", "#1B1718 #FFFFFF #005386", a},
            {"leafy", "#000000 #FFFFFF #55972D", a},
            {"koi", "#211719 #FFFFFF #FF3131", a},
            {"solarized_light", "#FDF6E3 #586E75 #66B5A9", c},
            {"snowy", "#FFFFFF #000000 #647E90", d},
            {"gruvbox_light", "#FBF1C7 #3C3836 #AD3B14", f},
            {"pink_city", "#FBEFF6 #000000 #E10087", d},
            {"marble", "#E3E3E3 #000000 #585858", d},
        };
        for (const auto& row : rows)
            QTest::newRow(row.name) << row.name << row.named << row.palette;
    }

    void builtInThemes() {
        QFETCH(QString, name);
        QFETCH(QString, named);
        QFETCH(QString, palette);
        // Looking the name up with constFind makes an unknown theme fail at the next check, rather
        // than go on with an empty default style.
        const auto found = Warp::builtInThemes().constFind(name);
        QVERIFY(found != Warp::builtInThemes().constEnd());
        QStringList colors;
        for (const TerminalColorSlot slot :
             {TerminalColorSlot::background(), TerminalColorSlot::foreground(), TerminalColorSlot::cursor()})
            colors.append(found->value(slot).hexText());
        QCOMPARE(colors.join(' '), named);
        colors.clear();
        for (int i = 0; i < 16; ++i)
            colors.append(found->value(TerminalColorSlot::ansi(i)).hexText());
        QCOMPARE(colors.join(' '), palette);
        // 16 palette slots plus background, foreground and cursor make 19, so an extra colour in a
        // theme fails here. The count of 18 below matches the rows above; a new built-in theme
        // needs a new row and a new count.
        QCOMPARE(found->size(), 19); // no selection colour
        QCOMPARE(Warp::builtInThemes().size(), 18);
    }

    void settingsFile_data() {
        QTest::addColumn<QString>("toml");
        QTest::addColumn<QString>("expected");
        // The dark theme and the font Hack at size 13 are what a reading falls back to, so most
        // rows are written as a change from these two texts.
        const QString dark = testing::describe(Warp::builtInThemes().value("dark"));
        const QString font = " | font=Hack | size=13";
        QTest::newRow("no theme keys") << "" << dark + font;
        QTest::newRow("font") << "[appearance.text]\nfont_name = 'Iosevka'\nfont_size = 15.5"
                              << dark + " | font=Iosevka | size=15.5";
        // A number as the name and a text as the size are of the wrong kind, and each falls back
        // to its default without failing the whole reading.
        QTest::newRow("font of other kinds")
            << "appearance.text = { font_name = 3, font_size = '15' }" << dark + font;
        // TOML allows inf and nan as numbers, so the kind alone is not enough to accept a size.
        QTest::newRow("size not finite") << "appearance.text.font_size = inf" << dark + font;
        QTest::newRow("size not a number") << "appearance.text.font_size = nan" << dark + font;
        QTest::newRow("built-in name")
            << "[appearance.themes]\ntheme = 'dracula'" << builtIn("dracula") + font;
        // Theme names are matched with their case. A miss gives no colours instead of the dark
        // default, while the font is still reported.
        QTest::newRow("capitalised name")
            << "[appearance.themes]\ntheme = 'Dracula'" << font + " | missing=Dracula";
        QTest::newRow("system light and dark")
            << "[appearance.themes]\nsystem_theme = true\nselected_system_themes = { light = 'light', dark = "
               "'dracula' }"
            << builtIn("light") + " | dark: " + builtIn("dracula") + font;
        QTest::newRow("system without themes")
            << "appearance.themes.system_theme = true" << dark + " | dark: " + dark + font;
        // The two halves are looked up separately: the light one keeps its colours, and the dark
        // one stays in the text as an empty part.
        QTest::newRow("missing dark only") << "appearance.themes = { system_theme = true, "
                                              "selected_system_themes = { light = 'light', dark = 'x' } }"
                                           << builtIn("light") + " | dark: " + font + " | missing=x";
        // A reading holds a single missing name, so when both halves fail the dark one, looked up
        // second, replaces the light one.
        QTest::newRow("later miss wins") << "appearance.themes = { system_theme = true, "
                                            "selected_system_themes = { light = 'a', dark = 'b' } }"
                                         << " | dark: " + font + " | missing=b";
        // The text 'true' is not a boolean, so the switch counts as off and the plain theme key is
        // used.
        QTest::newRow("system theme not boolean")
            << "appearance.themes = { system_theme = 'true', theme = 'koi' }" << builtIn("koi") + font;
        QTest::newRow("relative custom")
            << "[appearance.themes.theme.custom]\nname = 'Ocean'\npath = 'themes/ocean.yaml'"
            << "background=#0000AA" + font;
        QTest::newRow("home custom") << "appearance.themes.theme.custom.path = '~/deep.yaml'"
                                     << "background=#0000BB" + font;
        QTest::newRow("unreadable named")
            << "appearance.themes.theme.custom = { path = 'gone.yaml', name = 'Gone' }"
            << font + " | missing=Gone";
        // With no name to report, the last part of the path is used, so themes/gone.yaml is shown
        // as gone.yaml.
        QTest::newRow("unreadable unnamed")
            << "appearance.themes.theme.custom = { path = 'themes/gone.yaml' }"
            << font + " | missing=gone.yaml";
        // The custom entry is chosen although custom_base16 is written first. The b16.yaml named
        // here does not exist beside the settings, so a wrong choice would show up as a missing
        // theme.
        QTest::newRow("custom before base16") << "[appearance.themes.theme]\ncustom_base16 = { path = "
                                                 "'b16.yaml' }\ncustom = { path = 'themes/ocean.yaml' }"
                                              << "background=#0000AA" + font;
        QTest::newRow("base16")
            << "appearance.themes.theme.custom_base16.path = '/abs/b16.yaml'"
            << "background=#0C0C0C foreground=#050505 cursor=#050505 ansi0=#0C0C0C ansi7=#050505" + font;
        // A path that is not text counts as no theme choice: the dark default returns and nothing
        // is reported missing.
        QTest::newRow("path of another kind") << "appearance.themes.theme.custom.path = 1" << dark + font;
    }

    void settingsFile() {
        QFETCH(QString, toml);
        QFETCH(QString, expected);
        MemoryFiles files({{settings, toml},
                           {"/h/.warp/themes/ocean.yaml", "background: '#0000aa'"},
                           {testing::home() + "/deep.yaml", "background: '#0000bb'"},
                           {"/abs/b16.yaml", "base00: '0c0c0c'\nbase05: '050505'"}});
        QCOMPARE(describe(Warp::readSettings(settings, files.reader())), expected);
    }

    // A settings file that cannot be read gives no reading, unlike an empty one, which gives the
    // defaults.
    void missingSettings() {
        MemoryFiles files({});
        QCOMPARE(describe(Warp::readSettings(settings, files.reader())), QStringLiteral("none"));
        QCOMPARE(Warp::settingsFile(), testing::home() + "/.warp/settings.toml");
        QCOMPARE(Warp::themesFolder(), testing::home() + "/.warp/themes");
    }
};

// The class with Q_OBJECT is defined in a source file, so the generated moc code has to be
// included after it.
CORVASK_TEST_MAIN(WarpTest)
#include "test_warp.moc"
