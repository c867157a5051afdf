/*
 * Checks how a look turns a style source and a size delta into colours, a font and an error text.
 * A chosen source is read by a job handed to a runner, and the outcome comes back through the
 * event loop, where it replaces the style and raises the signals. Tests about timing hold the jobs
 * back or use the default runner and wait; the others run each job at once. All share one home
 * directory and one set of settings: init() clears the two settings, but the files are written
 * once, so a test that changes one must put it back.
 */
#include "app/model/preferences.h"
#include "app/terminal/terminal_look.h"
#include "kit/error.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "support/fixture_fonts.h"
#include "support/preference_waits.h"
#include "support/widgets_test_main.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <limits>

using namespace corvask;
using Kind = TerminalStyleSource::Kind;

namespace {

// A failed QVERIFY here marks the test as failed but leaves only this helper; the calling test
// goes on.
void store(const QString& key, const QVariant& value) {
    QVERIFY(testing::writeSetting(key, value));
}

QVariant stored(const QString& key) {
    return testing::storedSetting(key);
}

// Replaces the whole file under the test home and first makes the directories above it, which
// QFile does not do. The file closes on return, so a load started afterwards reads all the bytes.
void writeHome(const QString& relative, const QByteArray& bytes) {
    const QString path = testing::home() + QLatin1Char('/') + relative;
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A size or family left out stays empty in the style, so the look has to fill in its own default.
TerminalStyle styleWith(std::optional<double> size, std::optional<QString> family = std::nullopt) {
    TerminalStyle style;
    style.fontSize = size;
    style.fontFamily = std::move(family);
    return style;
}

// Gives nullopt while there is no style, so a test can compare or poll before a load has come
// back.
std::optional<RGB> background(const TerminalLook& look) {
    if (!look.style()) return std::nullopt;
    return look.style()->colors.value(TerminalColorSlot::background());
}

// Loads that wait until the test runs them, on the main thread, in the order asked or the latest
// first.
struct HeldLoads {
    // The runner keeps a pointer to this object, so it must stay in place and be declared before
    // the look that uses it.
    std::vector<std::function<void()>> work;
    TerminalLook::BackgroundRunner runner() {
        return [this](std::function<void()> job) { work.push_back(std::move(job)); };
    }
    void runAll(bool latestFirst = false) {
        // The list is emptied before anything runs, so a load asked for meanwhile waits for the
        // next call and does not disturb the loop.
        std::vector<std::function<void()>> jobs = std::exchange(work, {});
        if (latestFirst) std::reverse(jobs.begin(), jobs.end());
        for (auto& job : jobs) {
            job();
            QCoreApplication::processEvents(); // delivers the outcome the job queued
        }
    }
};

// Runs a load at once and applies its outcome, for tests about what a style does rather than when.
void runNow(std::function<void()> work) {
    work();
    // The outcome is a queued call. Sending just the posted meta calls delivers it without
    // handling other kinds of event, so the style is in place when setSource() or reload()
    // returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

const TerminalStyleSource wezTerm{Kind::wezTerm, std::nullopt, {}};
const TerminalStyleSource ghostty{Kind::ghostty, std::nullopt, {}};
// These repeat the colours initTestCase() writes to the two settings files, #112233 and #445566;
// change them together.
const RGB ghosttyBackground(0x11, 0x22, 0x33);
const RGB wezTermBackground(0x44, 0x55, 0x66);

} // namespace

class TerminalLookTest : public QObject {
    Q_OBJECT

    QString systemFixedFamily() const {
        // QFontInfo gives the family really used, as the font asked for may carry an alias that
        // matches no family name.
        return QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(testing::loadFixtureFonts());
        // Fontconfig leaves its spacing flag unset for them, as for the fonts they stand for.
        for (const QString& family : {testing::fixtureMono, testing::fixtureNerd})
            QVERIFY(!QFontDatabase::isFixedPitch(family));
        // Written once for the whole run: init() does not restore these files.
        writeHome(".config/ghostty/config", "background = #112233\n");
        writeHome(".wezterm.lua", "return { colors = { background = '#445566' } }\n");
    }
    // Runs before each test function and each data row, so no source or delta stored by one
    // reaches the next.
    void init() {
        QVERIFY(testing::writeSetting(QStringLiteral("terminalStyleSource"), QVariant()));
        QVERIFY(testing::writeSetting(QStringLiteral("terminalFontSizeDelta"), QVariant()));
    }

    // Nothing stored, or nothing readable: the own colours, the system's fixed font at 12.
    void startsWithTheOwnColours_data() {
        QTest::addColumn<QVariant>("source");
        QTest::newRow("nothing stored") << QVariant();
        QTest::newRow("not JSON") << QVariant(QByteArray("{nope"));
        QTest::newRow("no case") << QVariant(QByteArray("{\"mystery\": {}}"));
    }
    void startsWithTheOwnColours() {
        QFETCH(QVariant, source);
        // The row without a value writes nothing and sees the settings as init() left them.
        if (source.isValid()) store(QStringLiteral("terminalStyleSource"), source);
        TerminalLook look;
        QCOMPARE(look.source().kind, Kind::corvask);
        QVERIFY(!look.style());
        QVERIFY(!look.loadError());
        QCOMPARE(look.sizeDelta(), 0.0);
        QCOMPARE(look.colors(true), TerminalColors::dark());
        QCOMPARE(look.colors(false), TerminalColors::light());
        QCOMPARE(QFontInfo(look.font()).family(), systemFixedFamily());
        QCOMPARE(look.font().pixelSize(), 12);
        QCOMPARE(stored(QStringLiteral("terminalStyleSource")), source); // left for the next choice
    }

    void readsTheStoredChoice() {
        // Both settings must be stored before the look is made, since it takes them up when
        // constructed.
        store(QStringLiteral("terminalStyleSource"), QByteArray("{\"ghostty\": {}}"));
        store(QStringLiteral("terminalFontSizeDelta"), 2.5);
        TerminalLook look;
        QCOMPARE(look.source(), ghostty);
        // The source is known at once, but its style arrives only through the event loop, which
        // this check keeps running while it waits.
        QTRY_COMPARE(background(look), std::optional<RGB>(ghosttyBackground));
        QCOMPARE(look.sizeDelta(), 2.5);
        QCOMPARE(look.colors(true).background, ghosttyBackground);
    }

    void sizesStayWithinLimits_data() {
        QTest::addColumn<QVariant>("styleSize"); // invalid: a style without a size
        QTest::addColumn<double>("delta");
        QTest::addColumn<double>("base");
        QTest::addColumn<double>("size");
        // The style's size is brought within 9 to 36 before the delta is added, and the sum is
        // limited again. Here 40 becomes 36 and 36 - 2 gives 34; limiting the sum alone would turn
        // 38 into 36.
        QTest::newRow("large style, smaller") << QVariant(40.0) << -2.0 << 36.0 << 34.0;
        QTest::newRow("tiny style") << QVariant(6.0) << 0.0 << 9.0 << 9.0;
        QTest::newRow("huge delta") << QVariant() << 100.0 << 12.0 << 36.0;
        // The base stays 14, as it is within the limits; only the sum, -36, is raised to 9.
        QTest::newRow("far below") << QVariant(14.0) << -50.0 << 14.0 << 9.0;
        // Infinity counts as no size, not as a very large one: the base is the default 12, and 12
        // + 1 gives 13 where a clamp would end at 36.
        QTest::newRow("infinite style size")
            << QVariant(std::numeric_limits<double>::infinity()) << 1.0 << 12.0 << 13.0;
    }
    void sizesStayWithinLimits() {
        QFETCH(QVariant, styleSize);
        QFETCH(double, delta);
        QFETCH(double, base);
        QFETCH(double, size);
        TerminalLook look;
        // Puts the style in directly, with no source chosen and no file read.
        look.apply(
            styleWith(styleSize.isValid() ? std::optional<double>(styleSize.toDouble()) : std::nullopt));
        look.setSizeDelta(delta);
        QCOMPARE(look.baseSize(), base);
        QCOMPARE(look.fontSize(), size);
        QCOMPARE(look.font().pixelSize(), qRound(size));
        QCOMPARE(stored(QStringLiteral("terminalFontSizeDelta")).toDouble(), delta); // never clamped
    }

    void storedDeltaThatIsNoNumberCountsAsZero_data() {
        QTest::addColumn<QVariant>("value");
        // NaN fails every ordered comparison, so a clamp alone could let it through. Minus
        // infinity would be clamped to 9, while the test wants the plain default of 12.
        QTest::newRow("NaN") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("infinite") << QVariant(-std::numeric_limits<double>::infinity());
        QTest::newRow("text") << QVariant(QStringLiteral("big"));
    }
    void storedDeltaThatIsNoNumberCountsAsZero() {
        QFETCH(QVariant, value);
        store(QStringLiteral("terminalFontSizeDelta"), value);
        TerminalLook look;
        QCOMPARE(look.sizeDelta(), 0.0);
        QCOMPARE(look.fontSize(), 12.0);
    }

    // Only a font whose ASCII letters share one advance is used, whatever fontconfig's spacing flag says;
    // anything else gives the system's fixed font.
    void usesOnlyFixedPitchFonts_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("family"); // empty: the system's fixed font
        QTest::addColumn<bool>("bold");
        QTest::newRow("family") << testing::fixtureCode << testing::fixtureCode << false;
        // A name may belong to a single face, and its weight then has to survive: the family is
        // the plain one, but the font is bold.
        QTest::newRow("PostScript name of a face") << "FixtureCode-Bold" << testing::fixtureCode << true;
        QTest::newRow("monospaced without the spacing flag")
            << testing::fixtureMono << testing::fixtureMono << false;
        QTest::newRow("wide icons") << testing::fixtureNerd << testing::fixtureNerd << false;
        QTest::newRow("PostScript name with wide icons")
            << "FixtureMonoNerdFont-Regular" << testing::fixtureNerd << false;
        QTest::newRow("proportional face") << "FixtureSans-Bold" << QString() << false;
        QTest::newRow("proportional family")
            << QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family() << QString()
            << false;
        QTest::newRow("proportional without the spacing flag") << testing::fixtureSans << QString() << false;
        // The same name without the dot is accepted in the first row, so the dot alone makes this
        // one fall back.
        QTest::newRow("hidden name") << QLatin1Char('.') + testing::fixtureCode << QString() << false;
        QTest::newRow("missing") << "No Such Font Anywhere" << QString() << false;
    }
    void usesOnlyFixedPitchFonts() {
        QFETCH(QString, name);
        QFETCH(QString, family);
        QFETCH(bool, bold);
        TerminalLook look;
        look.apply(styleWith(20.0, name));
        const QFontInfo info(look.font());
        QCOMPARE(info.family(), family.isEmpty() ? systemFixedFamily() : family);
        // One distinct advance is required of the fallback font too, not just of the named ones.
        QCOMPARE(testing::asciiAdvances(look.font()).size(), size_t(1));
        QCOMPARE(info.bold(), bold);
        // Refusing the family does not discard the style's size: the fallback is drawn at 20 as
        // well, not at 12.
        QCOMPARE(look.font().pixelSize(), 20);
    }

    void choosingASourceAgainResetsTheDeltaAndReloads() {
        TerminalLook look(runNow);
        look.setSource(ghostty);
        look.setSizeDelta(3);
        // The file changes after the first load, so the new background checked below can only come
        // from a second read.
        writeHome(".config/ghostty/config", "background = #010203\n");
        // The spies start after the first choice and the delta of 3, so they count what the second
        // choice does.
        QSignalSpy sources(&look, &TerminalLook::sourceChanged);
        QSignalSpy deltas(&look, &TerminalLook::sizeDeltaChanged);
        look.setSource(ghostty);
        // The source is the same, so no change is announced, yet the delta returns to 0 and the
        // file is read again.
        QCOMPARE(sources.size(), 0);
        QCOMPARE(deltas.size(), 1);
        QCOMPARE(look.sizeDelta(), 0.0);
        QCOMPARE(stored(QStringLiteral("terminalFontSizeDelta")).toDouble(), 0.0);
        QCOMPARE(background(look), RGB(1, 2, 3));
        QCOMPARE(stored(QStringLiteral("terminalStyleSource")).toByteArray(), QByteArray("{\"ghostty\":{}}"));
        // Later tests expect ghosttyBackground from this file.
        writeHome(".config/ghostty/config", "background = #112233\n");
    }

    void notifiesOnlyRealChanges() {
        TerminalLook look(runNow);
        QSignalSpy styles(&look, &TerminalLook::styleChanged);
        QSignalSpy errors(&look, &TerminalLook::loadErrorChanged);
        QSignalSpy deltas(&look, &TerminalLook::sizeDeltaChanged);
        look.setSource(ghostty);
        // Reads the same file again and gets an equal style, so the count of style signals stays
        // at one.
        look.reload();
        // The delta is already 0, and the second 1 below repeats the first, so of three calls only
        // one signals.
        look.setSizeDelta(0);
        look.setSizeDelta(1);
        look.setSizeDelta(1);
        QCOMPARE(styles.size(), 1);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(deltas.size(), 1);
    }

    // A failed load takes the good style away first, then says why; the source stays for the next try.
    void failedLoadClearsTheStyleFirst() {
        TerminalLook look(runNow);
        // A good style has to be there first, or the failed load would have nothing to clear and
        // no style signal to send.
        look.setSource(ghostty);
        QStringList order;
        // Both signals write to one list because two separate spies would not show which came
        // first.
        connect(&look, &TerminalLook::styleChanged, this, [&] { order << QStringLiteral("style"); });
        connect(&look, &TerminalLook::loadErrorChanged, this, [&] { order << QStringLiteral("error"); });
        const QString missing = testing::home() + QStringLiteral("/gone.itermcolors");
        look.setSource(TerminalStyleSource::file(missing));
        QCOMPARE(order, QStringList({QStringLiteral("style"), QStringLiteral("error")}));
        QVERIFY(!look.style());
        QCOMPARE(look.loadError(), missing + QStringLiteral(" could not be read."));
        QCOMPARE(look.colors(false), TerminalColors::light());
        look.setSource(ghostty);
        QVERIFY(!look.loadError());
        QCOMPARE(background(look), ghosttyBackground);
    }

    // A load comes back later; only the latest reload's outcome counts.
    void lateOutcomeIsDropped() {
        // Declared before the look so that it is destroyed after it; the runner points here.
        HeldLoads held;
        TerminalLook look(held.runner());
        look.setSource(ghostty);
        QVERIFY(!look.style()); // nothing read on the main thread
        held.runAll();
        QCOMPARE(background(look), ghosttyBackground);
        look.setSource(wezTerm);
        QCOMPARE(background(look), ghosttyBackground); // the earlier style until the outcome arrives
        held.runAll();
        QCOMPARE(background(look), wezTermBackground);

        // Two loads now wait, WezTerm's and then Ghostty's. Run latest first, Ghostty's outcome is
        // applied and WezTerm's arrives after it; going by arrival alone would end at #445566.
        look.setSource(wezTerm);
        look.setSource(ghostty);
        QCOMPARE(background(look), wezTermBackground);
        QSignalSpy styles(&look, &TerminalLook::styleChanged);
        held.runAll(true);
        QCOMPARE(background(look), ghosttyBackground);
        QCOMPARE(styles.size(), 1); // the WezTerm outcome that came last changed nothing
    }

    // Every source but the own colours reads files, so none is read on the main thread.
    void loadsOffTheMainThread_data() {
        QTest::addColumn<TerminalStyleSource>("source");
        QTest::addColumn<RGB>("expected");
        QTest::newRow("ghostty") << ghostty << ghosttyBackground;
        QTest::newRow("WezTerm") << wezTerm << wezTermBackground;
    }
    void loadsOffTheMainThread() {
        QFETCH(TerminalStyleSource, source);
        QFETCH(RGB, expected);
        TerminalLook look;
        look.setSource(source);
        // Holds however fast the load is, because its outcome needs the event loop, which has not
        // run since setSource().
        QVERIFY(!look.style());
        QTRY_COMPARE_WITH_TIMEOUT(background(look), std::optional<RGB>(expected), 30000);
        QVERIFY(!look.loadError());
    }

    void errorMessages_data() {
        QTest::addColumn<int>("kind"); // 0 unreadable, 1 profile not found, 2 another error
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // An unreadable-settings text is made a sentence: its first letter is raised and a full
        // stop is added.
        QTest::newRow("sentence") << 0 << "no Warp settings were found"
                                  << "No Warp settings were found.";
        // A slash has no upper case, so the path stays exactly as it is and just the full stop is
        // added.
        QTest::newRow("path first") << 0 << "/x/y.toml could not be read"
                                    << "/x/y.toml could not be read.";
        // The first letter lies outside ASCII, so raising it has to work on characters, not on
        // bytes.
        QTest::newRow("accent") << 0 << "élan"
                                << "Élan.";
        QTest::newRow("profile") << 1 << "Night"
                                 << "The profile \"Night\" is gone.";
        // Errors of other types pass through unchanged, without even a full stop.
        QTest::newRow("other") << 2 << "The file is damaged"
                               << "The file is damaged";
    }
    void errorMessages() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Each error is wrapped with its own type and without a throw, since that type decides how
        // the message is worded.
        std::exception_ptr error =
            kind == 0   ? std::make_exception_ptr(TerminalSettingsError::unreadable(text))
            : kind == 1 ? std::make_exception_ptr(TerminalSettingsError::profileNotFound(text))
                        : std::make_exception_ptr(PlainError(text));
        QCOMPARE(TerminalLook::errorMessage(error), message);
    }
};

CORVASK_WIDGETS_TEST_MAIN(TerminalLookTest)
#include "test_terminal_look.moc"
