/*
 * Checks how Terminal.app preferences become profile lists and styles, from whole fixture files
 * down to the archived colours and fonts inside them. The helpers turn a result or an error into
 * one line of text, so a table row can expect success or failure in the same way. The last test
 * goes past TerminalApp and uses PropertyList and KeyedArchive directly, so that it can damage one
 * archive at a time.
 */
#include "kit/terminalstyle/keyed_archive.h"
#include "kit/terminalstyle/property_list.h"
#include "kit/terminalstyle/terminal_app.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "support/isolation.h"
#include "support/terminal_style_text.h"

#include <QFile>

using namespace corvask;
using testing::describe;

namespace {

// A fixture that cannot be opened ends the run through qFatal. Returning empty bytes instead would
// look like unreadable preferences, which some tests expect.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(CORVASK_TEST_DATA "/kit/terminalstyle/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The prefix comes from the error's kind and the rest from its text, so a row checks both: asking
// for "pro" gives "not found: " followed by "pro".
QString styleOrError(const std::optional<QString>& profile, const QByteArray& preferences) {
    try {
        return describe(TerminalApp::style(profile, preferences));
    } catch (const TerminalSettingsError& error) {
        return (error.kind() == TerminalSettingsError::Kind::profileNotFound ? "not found: "
                                                                             : "unreadable: ") +
               error.text();
    }
}

// Marks what the ids alone would hide: "?" follows an id whose name differs from it, "*" follows
// the default. "Pro*" therefore means that name and id agree and that Pro is the default.
QString profileList(const QByteArray& preferences) {
    QStringList entries;
    for (const TerminalProfile& profile : TerminalApp::profiles(preferences))
        entries.append(profile.id + (profile.name == profile.id ? "" : "?") + (profile.isDefault ? "*" : ""));
    return entries.join(QLatin1String(", "));
}

} // namespace

class TerminalAppTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void profilesInCodePointOrder() {
        // Capitals sort before small letters by code point (H is 0x48, P 0x50, b 0x62), so "basic"
        // comes last; an order that ignores case would put it first.
        QCOMPARE(profileList(fixture("terminal-app.plist")), QStringLiteral("Homebrew, Pro*, basic"));
        // Preferences without a usable profile give an empty list, not an exception.
        QCOMPARE(profileList(fixture("terminal-app-mixed.plist")), QString());
    }

    // Qt Test pairs this with styles() by name and runs that function once per row.
    void styles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("profile"); // empty: none asked for
        QTest::addColumn<QString>("expected");
        // Damaged, foreign and unconvertible archives leave their slots out. Calibrated colours (the
        // background's RGB, the foreground's white) are converted to sRGB; device colours are taken as
        // sRGB already.
        QTest::newRow("default profile")
            << "terminal-app.plist"
            << ""
            << "background=#21435F foreground=#929292 cursor=#FF0080 ansi1=#FF0000 "
               "ansi15=#FFFFFF | font=SFMono-Regular | size=13";
        // A wrong archive type costs just its own slot: the font is left out while the background
        // still comes through.
        QTest::newRow("font slot holding a colour") << "terminal-app.plist"
                                                    << "Homebrew"
                                                    << "background=#000000";
        // The profile exists but sets nothing, so the result is an empty style, unlike the "not
        // found" error of the next row.
        QTest::newRow("empty profile") << "terminal-app.plist"
                                       << "basic"
                                       << "";
        QTest::newRow("case matters") << "terminal-app.plist"
                                      << "pro"
                                      << "not found: pro";
        // The error names the fallback that was looked up, since the caller gave no name.
        QTest::newRow("no default falls to Basic") << "terminal-app-mixed.plist"
                                                   << ""
                                                   << "not found: Basic";
        QTest::newRow("one value not a profile") << "terminal-app-mixed.plist"
                                                 << "Pro"
                                                 << "not found: Pro";
    }

    void styles() {
        QFETCH(QString, file);
        QFETCH(QString, profile);
        QFETCH(QString, expected);
        // An empty cell becomes nullopt here, because asking for no profile is a different request
        // from asking for one with an empty name.
        QCOMPARE(styleOrError(profile.isEmpty() ? std::nullopt : std::optional(profile), fixture(file)),
                 expected);
    }

    void unreadablePreferences() {
        // The last entry is a good file cut after 300 bytes. style() and profiles() must both
        // refuse the same bytes.
        for (const QByteArray& bytes :
             {QByteArray("junk"), fixture("array.itermcolors"), fixture("terminal-app.plist").left(300)}) {
            QCOMPARE(styleOrError(std::nullopt, bytes),
                     QStringLiteral("unreadable: not a Terminal.app property list"));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, TerminalApp::profiles(bytes));
        }
    }

    void damagedArchivesNeverCrash() {
        // A missing key on this path gives an empty map and at last empty bytes, which then fail
        // the colour and font comparisons below.
        const auto preferences = PropertyList::parse(fixture("terminal-app.plist"));
        QVERIFY(preferences);
        const QVariantMap pro = preferences->toMap().value("Window Settings").toMap().value("Pro").toMap();
        const QByteArray color = pro.value("BackgroundColor").toByteArray();
        const QByteArray font = pro.value("Font").toByteArray();
        // The intact archives must decode first; otherwise the refusals below would prove nothing
        // about the damage.
        QCOMPARE(KeyedArchive::color(color), RGB(0x21, 0x43, 0x5F));
        QCOMPARE(KeyedArchive::font(font), (KeyedArchive::Font{"SFMono-Regular", 13}));
        // Cut short or with one byte changed, an archive is refused or read, never a crash.
        for (qsizetype i = 0; i < color.size(); ++i) {
            // Runs from the empty prefix to the one lacking just its last byte, and none of them
            // may yield a colour.
            QCOMPARE(KeyedArchive::color(color.left(i)), std::nullopt);
            QByteArray changed = color;
            // XOR with a non-zero mask is sure to change the byte. The result is not compared,
            // because a changed byte may still leave a readable colour.
            changed[i] = char(changed[i] ^ 0x5a);
            KeyedArchive::color(changed);
        }
        for (qsizetype i = 0; i < font.size(); ++i) {
            QByteArray changed = font;
            changed[i] = char(0xff);
            KeyedArchive::font(changed);
        }
    }
};

CORVASK_TEST_MAIN(TerminalAppTest)
#include "test_terminal_app.moc"
