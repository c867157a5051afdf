/*
 * Checks the other way to read a WezTerm config: running a wezterm program on it, with a time
 * limit, and parsing the JSON report that it leaves at a path passed in the environment. Shell
 * scripts take the program's place, either running the dump script under plain Lua or misbehaving
 * on purpose. Results and failures are both turned into text, so one expected column covers them.
 * The temporary folder is redirected once before the tests, and after each one it must hold no
 * leftovers.
 */
#include "kit/error.h"
#include "kit/process/child_process.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/wezterm_evaluation.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/terminal_style_text.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

using namespace corvask;
using testing::describe;
using testing::FileTree;

namespace {

// A wezterm that runs the dump script under plain Lua with a stub of WezTerm's module.
QByteArray luaWezterm() {
    // The argument check also fixes the call's shape: --config-file, the script, then ls-fonts,
    // with exit 64 for anything else. LUA_PATH lets require 'wezterm' find the stub, and its
    // closing ;; adds Lua's default path. With exec, Lua replaces the shell, so no extra process
    // sits between the caller and the script.
    return "#!/bin/sh\n[ \"$1\" = --config-file ] && [ \"$3\" = ls-fonts ] || exit 64\n"
           "LUA_PATH='" CORVASK_TEST_DATA "/kit/terminalstyle/wezterm/?.lua;;' exec lua5.4 \"$2\"\n";
}

// JSON written with single quotes, for readable tables.
QByteArray json(const char* text) {
    // Replaces each single quote, so the text passed in cannot contain an apostrophe of its own.
    return QByteArray(text).replace('\'', '"');
}

// Keeps two kinds of failure apart: a settings error shows its own message, while a plain error
// stands for text that is not JSON.
QString outcome(const std::function<TerminalStyle()>& run) {
    try {
        return describe(run());
    } catch (const TerminalSettingsError& error) {
        return QStringLiteral("unreadable: ") + error.text();
    } catch (const PlainError&) {
        return QStringLiteral("not JSON");
    }
}

} // namespace

class WezTermEvaluationTest : public QObject {
    Q_OBJECT

    FileTree tree;

    // Looks in the folder that initTestCase sets as TMPDIR; anything with this prefix is working
    // data that an evaluation failed to remove.
    QStringList leftovers() const {
        return QDir(tree.path("tmp")).entryList({"corvask-wezterm-*"}, QDir::AllEntries | QDir::Hidden);
    }

    // Writes both the config and the program to disk for each call, because the evaluation starts
    // a real process. configName can be changed to try awkward paths.
    QString evaluate(const QByteArray& lua, const QByteArray& program = luaWezterm(), double limit = 10,
                     const QString& configName = "wezterm.lua") {
        const QString config = tree.write("config/" + configName, lua);
        const QString wezterm = testing::writeScript(tree.path(), "wezterm", program);
        return outcome([&] { return WezTerm::evaluate(config, wezterm, limit); });
    }

  private Q_SLOTS:
    // Runs once before the tests. The folder is created first, as TMPDIR has to name an existing
    // one when an evaluation makes its working folder there.
    void initTestCase() {
        QVERIFY(QDir().mkpath(tree.path("tmp")));
        qputenv("TMPDIR", tree.path("tmp").toUtf8());
        qputenv("CORVASK_WEZTERM_OUT", "/nowhere/out.json"); // must be replaced for the child
    }

    // Qt Test calls this after each row, so successful and failing evaluations are both held to
    // leaving nothing behind.
    void cleanup() { QCOMPARE(leftovers(), QStringList()); }

    void configurations_data() {
        // Rows have to wrap their text in QByteArray, since a bare literal is stored as a QString
        // and would not fit this column.
        QTest::addColumn<QByteArray>("lua");
        QTest::addColumn<QString>("expected");
        // The scheme's colours come from the stub module and only the foreground is overridden.
        // The 5 in brights is not text, which discards that whole list, so ansi8 does not appear.
        QTest::newRow("built-in scheme and overrides")
            << QByteArray("local wezterm = require 'wezterm'\nlocal helper = require 'helper'\n"
                          "return { color_scheme = 'Builtin Dark', font_size = helper.size,\n"
                          "  colors = { foreground = '#00ff00', brights = { '#ffffff', 5 } },\n"
                          "  font = wezterm.font 'JetBrains Mono' }")
            << "background=#101010 foreground=#00FF00 ansi0=#000000 ansi1=#111111 | font=JetBrains Mono | "
               "size=12.5";
        // A scheme defined in the config hides the built-in one of the same name. Colour names are
        // accepted too: navy is #000080.
        QTest::newRow("own scheme beats built-in")
            << QByteArray("return { color_scheme = 'Builtin Light',\n"
                          "  color_schemes = { ['Builtin Light'] = { background = 'navy' } } }")
            << "background=#000080";
        QTest::newRow("unknown scheme") << QByteArray("return { color_scheme = 'Nope' }") << "";
        QTest::newRow("no table returned") << QByteArray("local x = 1") << "";
        QTest::newRow("lua error") << QByteArray("error('boom')")
                                   << "unreadable: WezTerm could not run its config";
    }

    void configurations() {
        QFETCH(QByteArray, lua);
        QFETCH(QString, expected);
        tree.write("config/helper.lua", "return { size = 12.5 }");
        QCOMPARE(evaluate(lua), expected);
    }

    // The quotes and ]] in this file name would end a Lua string early if the path were pasted
    // into the script's source.
    void pathReachesLuaOnlyThroughTheEnvironment() {
        QCOMPARE(evaluate("return { font_size = 9 }", luaWezterm(), 10, "it's a \"quoted\" ]] name.lua"),
                 QStringLiteral(" | size=9"));
    }

    // Each program breaks a different expectation. Opening a FIFO blocks until a writer arrives
    // and /dev/zero has no end, so a report is accepted only after more than its existence has
    // been checked; otherwise those rows would hang or read without limit.
    void failingPrograms_data() {
        QTest::addColumn<QByteArray>("program");
        QTest::addColumn<QString>("expected");
        QTest::newRow("hangs") << QByteArray("#!/bin/sh\nexec sleep 30\n")
                               << "unreadable: WezTerm took too long to read its config";
        // Ignoring TERM and HUP means that only a signal that cannot be trapped ends this program.
        // Its touch loop keeps adding a file to the report's folder, which works against removing
        // that folder while the program lives.
        QTest::newRow("traps TERM and keeps writing")
            << QByteArray("#!/bin/sh\ntrap '' TERM HUP\nd=$(dirname \"$CORVASK_WEZTERM_OUT\")\n"
                          "while :; do touch \"$d/alive\" 2>/dev/null; sleep 0.05; done\n")
            << "unreadable: WezTerm took too long to read its config";
        QTest::newRow("prints nothing")
            << QByteArray("#!/bin/sh\nexit 0\n") << "unreadable: WezTerm did not report its config";
        // The configuration runs inside WezTerm and can put anything in the report's place.
        for (const char* maker : {"mkfifo", "mkdir", "ln -s /dev/zero"})
            QTest::newRow((QByteArray("report made by ") + maker).constData())
                << (QByteArray("#!/bin/sh\n") + maker + " \"$CORVASK_WEZTERM_OUT\"\n")
                << "unreadable: WezTerm did not report its config";
        QTest::newRow("not JSON") << QByteArray("#!/bin/sh\nprintf 'loaded' > \"$CORVASK_WEZTERM_OUT\"\n")
                                  << "not JSON";
        // A usable report counts even though the program ends with status 3.
        QTest::newRow("exit status is not looked at")
            << QByteArray("#!/bin/sh\nprintf '{\"font_size\": 7}' > \"$CORVASK_WEZTERM_OUT\"\nexit 3\n")
            << " | size=7";
    }

    void failingPrograms() {
        QFETCH(QByteArray, program);
        QFETCH(QString, expected);
        QElapsedTimer clock;
        clock.start();
        // The limit of 0.5 keeps the hanging rows short, and the 5000 ms bound below shows that
        // the 30 second sleep was really cut off.
        QCOMPARE(evaluate("return {}", program, 0.5), expected);
        QVERIFY(clock.elapsed() < 5000);
        // At one write each 0.05 s, 200 ms leaves a surviving loop about four chances to show
        // itself.
        QThread::msleep(200); // nothing may come back to life in the removed folder
        QCOMPARE(leftovers(), QStringList());
    }

    // A program that cannot be started is reported as a launch error, separate from one that
    // starts and then fails.
    void missingProgram() {
        const QString config = tree.write("config/wezterm.lua", "return {}");
        QVERIFY_THROWS_EXCEPTION(LaunchError, WezTerm::evaluate(config, tree.path("no-such-wezterm"), 1));
    }

    void reports_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty object") << QByteArray("{}") << "";
        // Valid JSON that is not an object gets the settings error, while broken or empty text
        // counts as not JSON.
        QTest::newRow("array") << QByteArray("[1]") << "unreadable: WezTerm's report was not readable";
        QTest::newRow("lone number") << QByteArray("5") << "unreadable: WezTerm's report was not readable";
        QTest::newRow("not JSON") << QByteArray("{") << "not JSON";
        QTest::newRow("empty") << QByteArray("") << "not JSON";
        // An explicit false wins over any settings beside it. The 0 in the next row is not a
        // boolean, so it is ignored and the size is used.
        QTest::newRow("loaded false")
            << json("{'loaded': false, 'font_size': 3}") << "unreadable: WezTerm could not run its config";
        QTest::newRow("loaded not boolean") << json("{'loaded': 0, 'font_size': 3}") << " | size=3";
        // 'nonsense' and 'x' are texts but no colours, so the scheme's values stay in those slots,
        // while '#0000ff' replaces ansi1. The ninth ansi entry is dropped, and the number in
        // brights discards that list.
        QTest::newRow("colours")
            << json("{'scheme': {'background': 'red', 'cursor_bg': '#123', 'selection_bg': 5,"
                    "'ansi': ['#000001','#000002','#000003','#000004','#000005','#000006','#000007',"
                    "'#000008','#000009'], 'brights': ['#fff', 1]},"
                    "'colors': {'background': 'nonsense', 'foreground': 'White', 'ansi': ['x', '#0000ff']}}")
            << "background=#FF0000 foreground=#FFFFFF cursor=#112233 ansi0=#000001 ansi1=#0000FF "
               "ansi2=#000003 "
               "ansi3=#000004 ansi4=#000005 ansi5=#000006 ansi6=#000007 ansi7=#000008";
        QTest::newRow("parts of other kinds")
            << json("{'scheme': [], 'colors': 'x', 'font_size': '12', 'font': {'font': 'Hack'}}") << "";
        QTest::newRow("font") << json("{'font': {'font': [{'family': 'Hack'}, {'family': 'Emoji'}]}}")
                              << " | font=Hack";
        // One entry that is not an object discards the font list, even though the first family
        // could be read.
        QTest::newRow("font list with a non-object")
            << json("{'font': {'font': [{'family': 'Hack'}, 1]}}") << "";
    }

    void reports() {
        // Inside this function the fetched json hides the helper of the same name.
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QCOMPARE(outcome([&] { return WezTerm::parseReport(json); }), expected);
    }

    void findsAnExecutableOnTheLinuxPaths() {
        const QString local = testing::home() + "/.local/bin/wezterm";
        QVERIFY(WezTerm::executables().contains(local));
        QVERIFY(WezTerm::executables().indexOf("/usr/bin/wezterm") < WezTerm::executables().indexOf(local));
        // An installed wezterm would be found in place of the file made here, so the rest can be
        // checked only without one.
        if (WezTerm::findExecutable()) QSKIP("a wezterm is installed on this machine");
        QVERIFY(QDir().mkpath(testing::home() + "/.local/bin"));
        tree.write("plain", "");
        // Copying keeps the plain file's permissions, so the path exists but cannot be run and
        // must be passed over. It is removed again before the script with the same name is
        // written.
        QVERIFY(QFile::copy(tree.path("plain"), local));
        QCOMPARE(WezTerm::findExecutable(), std::nullopt); // not executable
        QFile::remove(local);
        testing::writeScript(testing::home() + "/.local/bin", "wezterm", "#!/bin/sh\n");
        QCOMPARE(WezTerm::findExecutable(), local);
        QFile::remove(local);
    }
};

CORVASK_TEST_MAIN(WezTermEvaluationTest)
#include "test_wezterm_evaluation.moc"
