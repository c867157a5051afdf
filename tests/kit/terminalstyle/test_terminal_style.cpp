/*
 * Checks the value types behind terminal styles: colours, colour slots, palettes, styles, profiles
 * and errors. It starts with parsing, rounding and luminance of a single RGB, goes on to the JSON
 * form and identity of slots, and ends with resolvedColors(), which lays a style's own colours
 * over a built-in palette. The expected palettes are built from those same built-in ones, which
 * builtInPalettes() pins by sample values. No files are read, and the tests do not depend on each
 * other's order.
 */
#include "kit/error.h"
#include "kit/terminalstyle/terminal_profile.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "kit/terminalstyle/terminal_style.h"
#include "support/isolation.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

using namespace corvask;

namespace {

using Slot = TerminalColorSlot;

RGB hex(std::uint32_t value) {
    return RGB::fromNumber(value);
}

// Three equal channels make luminance rise with the level, so a threshold can be pinned between
// two neighbouring greys.
RGB grey(std::uint8_t level) {
    return RGB(level, level, level);
}

// Malformed text gives an empty object, not an error. Literals passed here must be valid JSON, or
// a case expecting a throw could pass for the wrong reason.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

} // namespace

class TerminalStyleTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void hexText() {
        // 10 must come out as "0A": two digits per channel, in capitals.
        QCOMPARE(RGB(10, 171, 255).hexText(), QStringLiteral("#0AABFF"));
        QCOMPARE(RGB().hexText(), QStringLiteral("#000000"));
        QCOMPARE(RGB::fromNumber(0xFF123456).hexText(), QStringLiteral("#123456")); // bits above 24 ignored
    }

    void parseHex_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<RGB>>("expected");
        // A row value must have exactly the column's type, so std::nullopt could not be streamed
        // into these rows directly.
        const std::optional<RGB> none;
        // Each digit of the short form is doubled: a, b, c become AA, BB, CC.
        QTest::newRow("short with #") << "#abc" << std::optional(hex(0xAABBCC));
        QTest::newRow("short bare") << "abc" << std::optional(hex(0xAABBCC));
        QTest::newRow("upper 0X") << "0Xabcdef" << std::optional(hex(0xABCDEF));
        QTest::newRow("0x") << "0x102030" << std::optional(hex(0x102030));
        QTest::newRow("spaces and tabs") << " \t#1a2B3c \t" << std::optional(hex(0x1A2B3C));
        // Trimming covers U+00A0 as well as plain spaces and tabs, but not the line break in a row
        // further down.
        QTest::newRow("no-break space") << QStringLiteral("\u00a0#123456") << std::optional(hex(0x123456));
        QTest::newRow("five digits") << "#12345" << none;
        QTest::newRow("seven digits") << "#1234567" << none;
        QTest::newRow("not hex") << "#ggg" << none;
        QTest::newRow("empty") << "" << none;
        QTest::newRow("# alone") << "#" << none;
        QTest::newRow("0x alone") << "0x" << none;
        // One prefix at most is removed; what remains here, "0xabc", is neither three nor six hex
        // digits.
        QTest::newRow("two prefixes") << "#0xabc" << none;
        QTest::newRow("line break kept") << "#ffffff\n" << none;
        // Six characters long, so counting them is not enough; a number parser that accepts a sign
        // would take it.
        QTest::newRow("sign") << "+12345" << none;
        // Three characters that Unicode counts as digits. Just the ASCII digits and letters may
        // pass.
        QTest::newRow("full-width digits") << QStringLiteral("\uff11\uff12\uff13") << none;
    }

    void parseHex() {
        QFETCH(QString, text);
        QFETCH(std::optional<RGB>, expected);
        QCOMPARE(RGB::parseHex(text), expected);
    }

    void luminanceAndContrast() {
        const RGB white(255, 255, 255), black(0, 0, 0), red(255, 0, 0);
        QCOMPARE(white.luminance(), 1.0);
        QCOMPARE(black.luminance(), 0.0);
        // The highest possible ratio: (1.0 + 0.05) / (0.0 + 0.05) = 21. The next line swaps the
        // colours, as the lighter one must go on top whichever side it is on.
        QCOMPARE(white.contrast(black), 21.0);
        QCOMPARE(black.contrast(white), 21.0);
        QCOMPARE(red.contrast(red), 1.0);
        QCOMPARE(red.contrast(white), white.contrast(red));
        // With green and blue at zero and red at full, the red weight is all that is left.
        QVERIFY(std::abs(red.luminance() - 0.2126) < 1e-12);
        // Just below and above the linearisation threshold 0.03928 (10/255 = 0.0392).
        QVERIFY(std::abs(grey(10).luminance() - 10 / 255.0 / 12.92) < 1e-12);
        // 11/255 is about 0.0431, so the power formula applies. The channel weights add up to 1,
        // so a grey's luminance is simply its linearised channel.
        QVERIFY(std::abs(grey(11).luminance() - std::pow((11 / 255.0 + 0.055) / 1.055, 2.4)) < 1e-12);
    }

    void isDark() {
        QVERIFY(hex(0x17181B).isDark());
        QVERIFY(!hex(0xFBFBFA).isDark());
        // Luminance is about 0.178 at 117 and 0.181 at 118. White still contrasts more with 117
        // (about 4.61 against 4.56 for black), while black contrasts more with 118.
        QVERIFY(grey(117).isDark());
        QVERIFY(!grey(118).isDark());
    }

    void fromFractions() {
        // 0.5 * 255 = 127.5 rounds up to 128, which is 0x80.
        QCOMPARE(RGB::fromFractions(0.5, 0, 1), std::optional(hex(0x8000FF)));
        // Values outside 0 to 1 are clamped, so -0.2 gives 0 and 2 gives 255. 0.998 * 255 is about
        // 254.49 and rounds down to 254.
        QCOMPARE(RGB::fromFractions(-0.2, 0.998, 2), std::optional(RGB(0, 254, 255)));
        // Rounding near zero: 0.0019 * 255 is about 0.48 and gives 0, 0.002 * 255 = 0.51 gives 1.
        QCOMPARE(RGB::fromFractions(1.7, 0.0019, 0.002), std::optional(RGB(255, 0, 1)));
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // A fraction that is not finite refuses the whole colour. Infinity is not clamped to 255
        // as the finite 2 is above.
        QCOMPARE(RGB::fromFractions(nan, 0, 0), std::nullopt);
        QCOMPARE(RGB::fromFractions(0, inf, 0), std::nullopt);
        QCOMPARE(RGB::fromFractions(0, 0, -inf), std::nullopt);
    }

    void rgbJson() {
        QCOMPARE(RGB::fromJson(RGB(1, 2, 255).toJson()), RGB(1, 2, 255));
        // In order: a missing channel, one above 255, a fraction, a negative number and a number
        // written as text. None of them is rounded, clamped or converted.
        for (const char* bad : {R"({"red":1,"green":2})", R"({"red":1,"green":2,"blue":256})",
                                R"({"red":1.5,"green":2,"blue":3})", R"({"red":-1,"green":2,"blue":3})",
                                R"({"red":"1","green":2,"blue":3})"})
            QVERIFY_THROWS_EXCEPTION(PlainError, RGB::fromJson(object(bad)));
    }

    void slotJson() {
        // A slot is written as an object with one key naming the case. The ansi case carries its
        // index under "_0", the others hold an empty object.
        QCOMPARE(QJsonDocument(Slot::cursor().toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"cursor":{}})"));
        QCOMPARE(QJsonDocument(Slot::ansi(3).toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"ansi":{"_0":3}})"));
        // ansi(-1) must survive the round trip too: the JSON form does not limit the index to 0 to
        // 15.
        for (const Slot slot : {Slot::background(), Slot::foreground(), Slot::cursor(), Slot::selection(),
                                Slot::ansi(15), Slot::ansi(-1)})
            QCOMPARE(Slot::fromJson(slot.toJson()), slot);
        QCOMPARE(Slot::fromJson(object(R"({"selection":{},"other":1})")), Slot::selection());
        // Just the known keys are counted. {"other":{}} has one key but no known one, so it fails
        // with the same message as the empty object and the object with two cases.
        for (const char* bad : {R"({})", R"({"other":{}})", R"({"cursor":{},"background":{}})"}) {
            try {
                Slot::fromJson(object(bad));
                // Without this line a call that does not throw would pass unnoticed. QFAIL records
                // the failure and returns from the test.
                QFAIL(bad);
            } catch (const PlainError& error) {
                QCOMPARE(error.errorDescription(),
                         QStringLiteral("Invalid number of keys found, expected one."));
            }
        }
        QVERIFY_THROWS_EXCEPTION(PlainError, Slot::fromJson(object(R"({"ansi":{}})")));
        QVERIFY_THROWS_EXCEPTION(PlainError, Slot::fromJson(object(R"({"ansi":{"_0":1.5}})")));
    }

    void slotIdentity() {
        QCOMPARE(Slot::ansi(3), Slot::ansi(3));
        QVERIFY(Slot::ansi(3) != Slot::ansi(4));
        QVERIFY(Slot::cursor() != Slot::selection());
        QCOMPARE(qHash(Slot::ansi(3)), qHash(Slot::ansi(3)));
        // The index -5 shows that a low index does not move an ansi slot ahead of a named one.
        QVERIFY(Slot::selection() < Slot::ansi(-5)); // declaration order first
    }

    void builtInPalettes() {
        const TerminalColors& dark = TerminalColors::dark();
        const TerminalColors& light = TerminalColors::light();
        QCOMPARE(dark.background, hex(0x17181B));
        // The samples alternate between the fields and color(), so both ways of reading a palette
        // are held to the same values.
        QCOMPARE(dark.color(Slot::cursor()), hex(0xE8B04B));
        QCOMPARE(dark.ansi[0], hex(0x2B2D33));
        QCOMPARE(dark.color(Slot::ansi(15)), hex(0xF1F2F4));
        QCOMPARE(light.selection, hex(0xD5D9E0));
        QCOMPARE(light.ansi[7], hex(0x868A93));
        QCOMPARE(light.color(Slot::ansi(12)), hex(0x3168B8));
        QCOMPARE(TerminalColors::defaults(true), dark);
        QCOMPARE(TerminalColors::defaults(false), light);

        // dark refers to the shared built-in palette, so the change goes into a copy.
        TerminalColors changed = dark;
        changed.setColor(Slot::ansi(9), RGB(1, 2, 3));
        QVERIFY(changed != dark);
        QCOMPARE(changed.ansi[9], RGB(1, 2, 3));
    }

    void resolvedColors_data() {
        QTest::addColumn<TerminalStyle>("style");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<TerminalColors>("expected");
        // Takes the palette by value and returns the changed copy, so the built-in ones stay
        // intact for the rows that follow.
        auto with = [](TerminalColors colors, Slot slot, RGB color) {
            colors.setColor(slot, color);
            return colors;
        };
        const TerminalColors& dark = TerminalColors::dark();
        const TerminalColors& light = TerminalColors::light();
        const RGB white(255, 255, 255), black;

        QTest::newRow("empty, dark") << TerminalStyle{} << true << dark;
        QTest::newRow("empty, light") << TerminalStyle{} << false << light;
        // The four members are the colours, the optional dark colours, the font name and the font
        // size.
        const TerminalStyle whiteOnly{{{Slot::background(), white}}, {}, {}, {}};
        // The base palette follows the style's own background, not the flag: white takes the light
        // palette even when dark is asked for.
        QTest::newRow("white background, dark")
            << whiteOnly << true << with(light, Slot::background(), white);
        QTest::newRow("white background, light")
            << whiteOnly << false << with(light, Slot::background(), white);
        // #808080 is not dark by isDark, yet takes the dark base; 149 is the first grey with the light base.
        const TerminalStyle midGrey{{{Slot::background(), grey(128)}}, {}, {}, {}};
        QTest::newRow("grey 128, light") << midGrey << false << with(dark, Slot::background(), grey(128));
        const TerminalStyle grey148{{{Slot::background(), grey(148)}}, {}, {}, {}};
        // Luminance is about 0.296 at grey 148 and 0.301 at 149. The flag in each of these two
        // rows asks for the opposite of the expected base, so it cannot be what decides.
        QTest::newRow("grey 148") << grey148 << false << with(dark, Slot::background(), grey(148));
        const TerminalStyle grey149{{{Slot::background(), grey(149)}}, {}, {}, {}};
        QTest::newRow("grey 149") << grey149 << true << with(light, Slot::background(), grey(149));

        // The dark map applies when dark is asked for and is ignored otherwise. It also decides
        // the base: black brings in the dark palette, white the light one.
        const TerminalStyle both{
            {{Slot::background(), white}}, TerminalColorMap{{Slot::background(), black}}, {}, {}};
        QTest::newRow("dark map, dark") << both << true << with(dark, Slot::background(), black);
        QTest::newRow("dark map, light") << both << false << with(light, Slot::background(), white);

        // Indexes 16 and -1 lie outside the sixteen ansi colours and are dropped without harming
        // the valid entry for 15.
        const TerminalStyle ansi{
            {{Slot::ansi(16), white}, {Slot::ansi(-1), white}, {Slot::ansi(15), black}}, {}, {}, {}};
        QTest::newRow("ansi indexes") << ansi << true << with(dark, Slot::ansi(15), black);

        // A dark map that is present but empty still replaces the main colours, so both whites
        // vanish and the plain dark palette remains.
        const TerminalStyle emptyDark{
            {{Slot::background(), white}, {Slot::foreground(), white}}, TerminalColorMap{}, {}, {}};
        QTest::newRow("empty dark map") << emptyDark << true << dark;

        const TerminalStyle all{{{Slot::foreground(), RGB(1, 1, 1)},
                                 {Slot::cursor(), RGB(2, 2, 2)},
                                 {Slot::selection(), RGB(3, 3, 3)},
                                 {Slot::ansi(0), RGB(4, 4, 4)}},
                                {},
                                {},
                                {}};
        // The style sets no background, so the flag picks the base, here the light palette. Slots
        // the style does not name keep that palette's colours.
        TerminalColors allExpected = light;
        allExpected.foreground = RGB(1, 1, 1);
        allExpected.cursor = RGB(2, 2, 2);
        allExpected.selection = RGB(3, 3, 3);
        allExpected.ansi[0] = RGB(4, 4, 4);
        QTest::newRow("named slots") << all << false << allExpected;
    }

    void resolvedColors() {
        QFETCH(TerminalStyle, style);
        QFETCH(bool, dark);
        QFETCH(TerminalColors, expected);
        QCOMPARE(style.resolvedColors(dark), expected);
    }

    void styleEquality() {
        const TerminalStyle plain{{{Slot::cursor(), RGB(1, 2, 3)}}, {}, QStringLiteral("Mono"), 12.0};
        TerminalStyle other = plain;
        QCOMPARE(other, plain);
        other.darkColors = TerminalColorMap{};
        QVERIFY(other != plain); // absent and empty dark colours differ
        other = plain;
        other.fontSize.reset();
        QVERIFY(other != plain);
    }

    void profilesAndErrors() {
        const TerminalProfile a{QStringLiteral("id"), QStringLiteral("Name"), true};
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE(a, (TerminalProfile{QStringLiteral("id"), QStringLiteral("Name"), true}));
        QVERIFY(a != (TerminalProfile{QStringLiteral("id"), QStringLiteral("Name"), false}));
        QCOMPARE(qHash(a), qHash(TerminalProfile(a)));

        const auto missing = TerminalSettingsError::unreadable(QStringLiteral("no kitty.conf was found"));
        QCOMPARE(missing, TerminalSettingsError::unreadable(QStringLiteral("no kitty.conf was found")));
        // Both errors carry the same text, so the kind alone must make them unequal.
        QVERIFY(
            !(missing == TerminalSettingsError::profileNotFound(QStringLiteral("no kitty.conf was found"))));
        QCOMPARE(missing.kind(), TerminalSettingsError::Kind::unreadable);
        QCOMPARE(missing.text(), QStringLiteral("no kitty.conf was found"));
    }
};

CORVASK_TEST_MAIN(TerminalStyleTest)
#include "test_terminal_style.moc"
