/*
 * Checks TerminalStyleSource, which names where a style comes from and loads it. The JSON and
 * equality tests need no files; the loading tests write configurations into the test home folder,
 * load them and compare the style or error as text. That folder is state on disk shared by the
 * tests, so cleanup() empties it between them. The WezTerm test is a sequence in which each step
 * builds on the files left by the one before.
 */
#include "kit/error.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/terminal_style_source.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/terminal_style_text.h"

#include <QDir>
#include <QJsonDocument>

using namespace corvask;
using testing::describe;
using Kind = TerminalStyleSource::Kind;

namespace {

QString home(const QString& relative) {
    return testing::home() + QLatin1Char('/') + relative;
}

// Creates the parent folders and replaces earlier contents, so a test can write the same file
// again. The QFile closes when the function returns, so the bytes are on disk before a load
// follows. A failing QVERIFY leaves just this helper; the calling test goes on but is marked as
// failed.
void writeHome(const QString& relative, const QByteArray& bytes) {
    QVERIFY(QDir().mkpath(QFileInfo(home(relative)).path()));
    QFile file(home(relative));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Turns a style or an error into text. The limit is passed on to load(); the WezTerm test lowers
// it to 0.3 so that a stalled program is given up quickly.
QString load(const TerminalStyleSource& source, double limit = 60) {
    try {
        return describe(TerminalStyleSource::load(source, limit));
    } catch (const TerminalSettingsError& error) {
        return QStringLiteral("error: ") + error.text();
    }
}

// Decodes and encodes again, so the expected text shows what was kept: members that the source
// does not know are gone from the output.
QString decode(const QByteArray& json) {
    try {
        const TerminalStyleSource source =
            TerminalStyleSource::fromJson(QJsonDocument::fromJson(json).object());
        return QString::fromUtf8(QJsonDocument(source.toJson()).toJson(QJsonDocument::Compact));
    } catch (const PlainError& error) {
        return QStringLiteral("fails: ") + error.errorDescription();
    }
}

const TerminalStyleSource wezTerm{Kind::wezTerm, std::nullopt, {}};

} // namespace

class TerminalStyleSourceTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Qt Test calls this after each test function and each data row. A configuration left behind
    // would break missingConfigurations(), which relies on finding none.
    void cleanup() {
        for (const char* folder : {".config", "Library", ".warp", ".local"})
            QDir(home(folder)).removeRecursively();
        QFile::remove(home(".wezterm.lua"));
    }

    void json_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("kitty") << QByteArray(R"({"kitty":{}})") << R"({"kitty":{}})";
        // Unknown members next to a known case are ignored and not written back.
        QTest::newRow("extra member") << QByteArray(R"({"kitty":{},"extra":1})") << R"({"kitty":{}})";
        QTest::newRow("no profile") << QByteArray(R"({"iTerm2":{}})") << R"({"iTerm2":{}})";
        // A null profile means the same as an absent one, and neither is written out.
        QTest::newRow("null profile") << QByteArray(R"({"iTerm2":{"profile":null}})") << R"({"iTerm2":{}})";
        QTest::newRow("profile") << QByteArray(R"({"terminalApp":{"profile":"Pro","x":1}})")
                                 << R"({"terminalApp":{"profile":"Pro"}})";
        QTest::newRow("file") << QByteArray(R"({"file":{"path":"/x/a.toml"}})")
                              << R"({"file":{"path":"/x/a.toml"}})";
        const QString count = "fails: Invalid number of keys found, expected one.";
        QTest::newRow("empty") << QByteArray("{}") << count;
        // One key is present, but unknown keys do not count, so this fails in the same way as the
        // empty object.
        QTest::newRow("unknown") << QByteArray(R"({"unknown":{}})") << count;
        QTest::newRow("two cases") << QByteArray(R"({"kitty":{},"warp":{}})") << count;
        QTest::newRow("file without path") << QByteArray(R"({"file":{}})") << "fails: Expected a path text.";
        QTest::newRow("not an object")
            << QByteArray(R"({"kitty":true})") << "fails: Expected an object for the style source.";
        QTest::newRow("profile number")
            << QByteArray(R"({"iTerm2":{"profile":3}})") << "fails: Expected a profile text.";
    }

    void json() {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(decode(json), expected);
    }

    void equality() {
        QVERIFY(TerminalStyleSource::iTerm2("A") != TerminalStyleSource::iTerm2());
        // The same profile name under two applications must not compare equal, so the kind takes
        // part in equality.
        QVERIFY(TerminalStyleSource::iTerm2("A") != TerminalStyleSource::terminalApp("A"));
        QVERIFY(TerminalStyleSource::file("/a") == TerminalStyleSource::file("/a"));
        QCOMPARE(qHash(TerminalStyleSource::iTerm2("A")), qHash(TerminalStyleSource::iTerm2("A")));
    }

    void available() {
        // The predicate answers whether a path exists, so these cases do not depend on what is
        // installed.
        QCOMPARE(TerminalStyleSource::available([](const QString&) { return false; }), {});
        QCOMPARE(
            TerminalStyleSource::available([](const QString& path) { return path == home(".wezterm.lua"); }),
            QList<TerminalStyleSource>{wezTerm});
        QList<Kind> kinds;
        for (const TerminalStyleSource& source :
             TerminalStyleSource::available([](const QString&) { return true; }))
            kinds.append(source.kind);
        // Pins the order of the list as well as its contents. Even when every path exists,
        // Kind::corvask and files chosen by the user are not offered.
        QCOMPARE(kinds, (QList<Kind>{Kind::iTerm2, Kind::terminalApp, Kind::ghostty, Kind::kitty,
                                     Kind::alacritty, Kind::wezTerm, Kind::warp}));
    }

    void missingConfigurations() {
        // This kind needs no configuration, so an empty home gives "none" and not an error.
        QCOMPARE(load({Kind::corvask, std::nullopt, {}}), QStringLiteral("none"));
        QCOMPARE(load({Kind::ghostty, std::nullopt, {}}),
                 QStringLiteral("error: no Ghostty config was found"));
        QCOMPARE(load({Kind::kitty, std::nullopt, {}}), QStringLiteral("error: no kitty.conf was found"));
        QCOMPARE(load({Kind::alacritty, std::nullopt, {}}),
                 QStringLiteral("error: no alacritty.toml was found"));
        QCOMPARE(load(wezTerm), QStringLiteral("error: no WezTerm config was found"));
        QCOMPARE(load({Kind::warp, std::nullopt, {}}), QStringLiteral("error: no Warp settings were found"));
        // A dynamic profile alone is not enough: loading still fails on the missing preferences
        // file, and the error names its path.
        writeHome("Library/Application Support/iTerm2/DynamicProfiles/a.json",
                  R"({"Profiles":[{"Guid":"x"}]})");
        QCOMPARE(load(TerminalStyleSource::iTerm2()),
                 "error: " + home("Library/Preferences/com.googlecode.iterm2.plist") + " could not be read");
        QCOMPARE(load(TerminalStyleSource::terminalApp("Pro")),
                 "error: " + home("Library/Preferences/com.apple.Terminal.plist") + " could not be read");
    }

    void applicationsPresent() {
        writeHome(".config/kitty/kitty.conf", "background #010203\n");
        QCOMPARE(load({Kind::kitty, std::nullopt, {}}), QStringLiteral("background=#010203"));
        writeHome(".warp/settings.toml", "appearance.themes.theme = 'Dracula'\n");
        QCOMPARE(
            load({Kind::warp, std::nullopt, {}}),
            QStringLiteral(
                "error: corvask has no colors for Warp's theme \"Dracula\"; choose a theme file instead"));
        // With system_theme on, a light and a dark theme are named. The unknown dark name 'Nope'
        // does not fail the load, because the light one is found. Just the start of the text is
        // checked.
        writeHome(".warp/settings.toml",
                  "appearance.themes = { system_theme = true, selected_system_themes = "
                  "{ light = 'light', dark = 'Nope' } }\n");
        QVERIFY(load({Kind::warp, std::nullopt, {}}).startsWith("background=#FFFFFF"));
        // The file now exists but cannot be parsed, which gives a different message from the
        // missing file in missingConfigurations().
        writeHome("Library/Preferences/com.googlecode.iterm2.plist", "junk");
        QCOMPARE(load(TerminalStyleSource::iTerm2()), QStringLiteral("error: not an iTerm2 property list"));
    }

    void wezTermStaticAndEvaluated() {
        // The setting after "--" is a Lua comment and must not be read; the styles loaded from
        // this file below show no size.
        writeHome(".wezterm.lua", "return { color_scheme = 'Builtin Dark' } -- font_size = 3");
        const QString builtIn =
            "error: WezTerm's color scheme \"Builtin Dark\" is built in, not a file corvask can "
            "read; choose a color scheme file instead";
        QCOMPARE(load(wezTerm), builtIn);
        // The scheme is found by the name in its metadata, "Builtin Dark", although the file is
        // called dark.toml.
        writeHome(".config/wezterm/colors/dark.toml",
                  "metadata.name = 'Builtin Dark'\ncolors.background = '#0a0a0a'");
        QCOMPARE(load(wezTerm), QStringLiteral("background=#0A0A0A"));

        // An installed wezterm answers first; when it fails, the static reading stands in.
        QVERIFY(QDir().mkpath(home(".local/bin")));
        // The script runs its second argument as a Lua file with lua5.4, which must be installed.
        // LUA_PATH lets require find modules in the fixture folder first, and ";;" adds Lua's
        // default path.
        testing::writeScript(home(".local/bin"), "wezterm",
                             "#!/bin/sh\nLUA_PATH='" CORVASK_TEST_DATA "/kit/terminalstyle/wezterm/?.lua;;' "
                             "exec lua5.4 \"$2\"\n");
        // These colours differ from the static result above, which proves that the program's
        // answer was used.
        QCOMPARE(load(wezTerm),
                 QStringLiteral("background=#101010 foreground=#FF0000 ansi0=#000000 ansi1=#111111"));
        // Sleeps far longer than the 0.3 limit. exec makes sleep take over the shell's process, so
        // stopping that process leaves no sleeping child behind.
        testing::writeScript(home(".local/bin"), "wezterm", "#!/bin/sh\nexec sleep 20\n");
        QCOMPARE(load(wezTerm, 0.3), QStringLiteral("background=#0A0A0A"));
        QFile::remove(home(".config/wezterm/colors/dark.toml"));
        // With the scheme file gone, the static reading gives its own error again, even though it
        // was reached through the fallback.
        QCOMPARE(load(wezTerm, 0.3), builtIn);
        // There is no returned table here, just assignments. The colours inside x are still found,
        // and they prevent the error that the unresolved scheme name would otherwise cause.
        writeHome(".wezterm.lua",
                  "x = { colors = { background = '#00ff00' } }\ncolor_scheme = 'Builtin Dark'");
        QCOMPARE(load(wezTerm, 0.3), QStringLiteral("background=#00FF00"));
    }

    void schemeFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        // The extension is matched without regard to case. The row also mixes real and integer
        // components, and both are accepted.
        QTest::newRow("itermcolors in capitals")
            << "Theme.ITERMCOLORS"
            << QByteArray(
                   "<plist><dict><key>Background Color</key><dict><key>Red Component</key><real>1</real>"
                   "<key>Green Component</key><real>0</real><key>Blue Component</key><integer>0</integer>"
                   "</dict></dict></plist>")
            << "background=#FF0000";
        // A well-formed property list whose root is an array is refused with the same message as
        // junk.
        QTest::newRow("itermcolors array") << "a.itermcolors" << QByteArray("<plist><array/></plist>")
                                           << "error: not an iTerm2 property list";
        QTest::newRow("itermcolors junk")
            << "b.itermcolors" << QByteArray("junk") << "error: not an iTerm2 property list";
        QTest::newRow("toml") << "s.toml" << QByteArray("colors.background = '#0000ff'")
                              << "background=#0000FF";
        QTest::newRow("yml") << "t.yml" << QByteArray("background: '#00ff00'") << "background=#00FF00";
        // A readable file without colours is an empty style, not an error.
        QTest::newRow("yaml without colours") << "t.yaml" << QByteArray("name: x") << "";
        // The byte 0xff cannot occur in UTF-8. %1 stands for the full path, which is not known
        // until schemeFiles() has written the file.
        QTest::newRow("toml not UTF-8") << "bad.toml" << QByteArray("\xff") << "error: %1 could not be read";
        // This message gives the file name without its folder, so the row needs no %1.
        QTest::newRow("other extension")
            << "theme.conf" << QByteArray("x") << "error: theme.conf is not a color scheme corvask reads";
        QTest::newRow("no extension")
            << "README" << QByteArray("x") << "error: README is not a color scheme corvask reads";
    }

    void schemeFiles() {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        testing::FileTree tree;
        const QString path = tree.write(name, bytes);
        // arg() fills in the path where a row has %1 and leaves the other texts as they are.
        QCOMPARE(load(TerminalStyleSource::file(path)), expected.arg(path));
        // The toml extension is one that is read, so this failure comes from the missing file and
        // not from its type.
        QCOMPARE(load(TerminalStyleSource::file(tree.path("missing.toml"))),
                 "error: " + tree.path("missing.toml") + " could not be read");
    }
};

CORVASK_TEST_MAIN(TerminalStyleSourceTest)
#include "test_terminal_style_source.moc"
