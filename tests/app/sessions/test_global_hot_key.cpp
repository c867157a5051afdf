/*
 * Checks how GlobalHotKey stores and loads a KeyCombo, how a combo is written out for the user,
 * and what registration reports without an X server. The storage tests work on an ini file in a
 * temporary folder and let Preferences settle before they look at the result.
 * GlobalHotKey::shared() is one object for the whole process, so the tests that use it clear the
 * registration or the callback they leave behind.
 */
#include "app/sessions/global_hot_key.h"

#include "app/model/preferences.h"
#include "support/isolation.h"
#include "support/preference_waits.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

using namespace corvask;

// Lets a KeyCombo travel in a QVariant, which a column of test data requires.
Q_DECLARE_METATYPE(corvask::KeyCombo)

namespace {
const QString key = QStringLiteral("switcherHotKey");
}

class GlobalHotKeyTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("defaults.conf")); }

  private Q_SLOTS:
    // QTest calls this before each data row as well, so a row never sees the value that the row
    // before it stored.
    void init() { QFile::remove(file()); }

    void loadsStoredValues_data() {
        QTest::addColumn<QVariant>("stored"); // an invalid QVariant leaves the key absent
        QTest::addColumn<bool>("none");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<QString>("name");
        // The same number as 1835008, which the default combo has in its stored form. Rows that
        // expect key code 0, these modifiers and A expect the fallback to the default.
        const qulonglong dflt = 0x1C0000;
        auto row = [](const char* tag, const QVariant& v, bool none, int code, qulonglong mods,
                      const char* name) {
            QTest::newRow(tag) << v << none << code << mods << QString::fromUtf8(name);
        };
        row("absent", QVariant(), false, 0, dflt, "A");
        // Empty data means that the user has no shortcut, unlike an absent key, which gives the
        // default.
        row("empty data", QByteArray(""), true, 0, 0, "");
        // The same text as in the next row, but stored as a string: the type decides, and only a
        // byte array is read.
        row("a string, not data", QStringLiteral(R"({"keyCode":40,"modifiers":1179648,"key":"K"})"), false, 0,
            dflt, "A");
        row("stored", QByteArray(R"({"keyCode":40,"modifiers":1179648,"key":"K"})"), false, 40, 0x120000,
            "K");
        row("any order, other members", QByteArray(R"({"x":[1],"key":"F5","modifiers":524288,"keyCode":96})"),
            false, 96, 0x80000, "F5");
        row("damaged text", QByteArray("{\"keyCode\":"), false, 0, dflt, "A");
        row("not an object", QByteArray("[0,1835008,\"A\"]"), false, 0, dflt, "A");
        row("no key", QByteArray(R"({"keyCode":40,"modifiers":1179648})"), false, 0, dflt, "A");
        row("key not text", QByteArray(R"({"keyCode":40,"modifiers":1179648,"key":7})"), false, 0, dflt, "A");
        row("keyCode a string", QByteArray(R"({"keyCode":"40","modifiers":1179648,"key":"K"})"), false, 0,
            dflt, "A");
        row("keyCode fractional", QByteArray(R"({"keyCode":40.5,"modifiers":1179648,"key":"K"})"), false, 0,
            dflt, "A");
        row("keyCode negative", QByteArray(R"({"keyCode":-1,"modifiers":1179648,"key":"K"})"), false, 0, dflt,
            "A");
        // This is 2 to the power of 32, which cut down to 32 bits would turn into the valid code
        // 0.
        row("keyCode past 32 bits", QByteArray(R"({"keyCode":4294967296,"modifiers":1179648,"key":"K"})"),
            false, 0, dflt, "A");
        row("modifiers fractional", QByteArray(R"({"keyCode":40,"modifiers":1179648.5,"key":"K"})"), false, 0,
            dflt, "A");
        row("modifiers huge", QByteArray(R"({"keyCode":40,"modifiers":1e300,"key":"K"})"), false, 0, dflt,
            "A");
        // 131072 is the shift bit alone, the part of 1179648 that remains without 1048576; a combo
        // with no other modifier is refused.
        row("shift only", QByteArray(R"({"keyCode":40,"modifiers":131072,"key":"K"})"), false, 0, dflt, "A");
        row("no modifiers", QByteArray(R"({"keyCode":40,"modifiers":0,"key":"K"})"), false, 0, dflt, "A");
    }
    void loadsStoredValues() {
        QFETCH(QVariant, stored);
        QFETCH(bool, none);
        // The temporary QSettings writes its file when it is destroyed at the end of this
        // statement, before Preferences opens it.
        if (stored.isValid()) QSettings(file(), QSettings::IniFormat).setValue(key, stored);
        Preferences preferences(file());
        QVERIFY(testing::settle(preferences));
        const std::optional<KeyCombo> combo = GlobalHotKey::load(preferences);
        QCOMPARE(!combo, none);
        // Without a combo there is nothing to compare, and the lines below would read an empty
        // optional.
        if (none) return;
        QTEST(int(combo->keyCode), "keyCode");
        QTEST(qulonglong(combo->modifiers), "modifiers");
        QTEST(combo->key, "name");
    }

    void savesWhatLoads() {
        const KeyCombo combos[] = {KeyCombo::defaultCombo(),
                                   {49, KeyCombo::command | KeyCombo::shift, "Space"}};
        Preferences preferences(file());
        // What a new start reads back from the file.
        const auto reloaded = [this, &preferences] {
            // The first store has to settle before a second one opens the file, or the save might
            // not be in it yet.
            if (!testing::settle(preferences)) return std::optional<KeyCombo>();
            Preferences again(file());
            if (!testing::settle(again)) return std::optional<KeyCombo>();
            return GlobalHotKey::load(again);
        };
        for (const KeyCombo& combo : combos) {
            GlobalHotKey::save(combo, preferences);
            QCOMPARE(reloaded(), combo);
        }
        // Having no shortcut must be stored as a value of its own: if the key were merely removed,
        // the default would come back.
        GlobalHotKey::save(std::nullopt, preferences);
        QCOMPARE(reloaded(), std::nullopt);
    }

    void storesTheDefaultAsItsNumbers() {
        Preferences preferences(file());
        GlobalHotKey::save(KeyCombo::defaultCombo(), preferences);
        QVERIFY(testing::settle(preferences));
        const QJsonObject stored =
            QJsonDocument::fromJson(QSettings(file(), QSettings::IniFormat).value(key).toByteArray())
                .object();
        // Parsed objects are compared, so the order of members in the stored text does not matter.
        QCOMPARE(stored, (QJsonObject{{"keyCode", 0}, {"modifiers", 1835008}, {"key", "A"}}));
    }

    void standardStoreIsTheUserDefaults() {
        GlobalHotKey::save(KeyCombo{40, KeyCombo::option, "K"});
        QCOMPARE(GlobalHotKey::load(), (KeyCombo{40, KeyCombo::option, "K"}));
        QVERIFY(testing::storedSetting(key).isValid());
    }

    void displaysTheChordInDesktopWords_data() {
        QTest::addColumn<KeyCombo>("combo");
        QTest::addColumn<QString>("text");
        const quint64 all = KeyCombo::command | KeyCombo::option | KeyCombo::control | KeyCombo::shift;
        // As the rows show, command is written as Ctrl, option as Alt and control as Meta, in the
        // fixed order Meta, Ctrl, Alt, Shift.
        QTest::newRow("default") << KeyCombo::defaultCombo() << "Meta+Ctrl+Alt+A";
        QTest::newRow("command shift K")
            << KeyCombo{40, KeyCombo::command | KeyCombo::shift, "K"} << "Ctrl+Shift+K";
        QTest::newRow("all four, F5") << KeyCombo{96, all, "F5"} << "Meta+Ctrl+Alt+Shift+F5";
        QTest::newRow("space") << KeyCombo{49, KeyCombo::option, "Space"} << "Alt+Space";
        // The bits 0x1 and 0x800000 belong to none of the four modifiers, so only Ctrl remains.
        QTest::newRow("other bits shown nowhere")
            << KeyCombo{0, KeyCombo::command | 0x1 | 0x800000, "A"} << "Ctrl+A";
        QTest::newRow("a key without a table entry keeps its name")
            << KeyCombo{10, KeyCombo::command, "§"} << "Ctrl+§";
    }
    void displaysTheChordInDesktopWords() {
        QFETCH(KeyCombo, combo);
        QTEST(combo.display(), "text");
    }

    void namesKeysWithoutCharacters() {
        const auto& names = KeyCombo::keyNames();
        QCOMPARE(names.size(), 22);
        QCOMPARE(names.value(49), "Space");
        QCOMPARE(names.value(122), "F1");
        QCOMPARE(names.value(111), "F12");
        QCOMPARE(names.value(53), "⎋");
    }

    // Without X the portal is asked, without waiting; with none on the bus the failure comes later,
    // and later registrations know it at once.
    void withoutAnXServerRegistrationIsUnsupported() {
        int runs = 0;
        // True here means only that the request is under way, so the failure has to be polled for.
        QVERIFY(GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [&] { ++runs; }));
        QTRY_COMPARE_WITH_TIMEOUT(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::unsupported,
                                  30000);
        QVERIFY(!GlobalHotKey::shared().registerHotKey(KeyCombo::defaultCombo(), [&] { ++runs; }));
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::unsupported);
        // Registering no combo succeeds even where shortcuts are unsupported, and it clears the
        // earlier failure from the shared object.
        QVERIFY(GlobalHotKey::shared().registerHotKey(std::nullopt, [] {}));
        QCOMPARE(GlobalHotKey::shared().failure(), GlobalHotKey::Failure::none);
    }

    void toggleSwitcherRunsWhatTheSwitcherSet() {
        int toggles = 0;
        GlobalHotKey::shared().toggleSwitcher(); // nothing set yet
        GlobalHotKey::shared().setToggleSwitcher([&] { ++toggles; });
        GlobalHotKey::shared().toggleSwitcher();
        QCOMPARE(toggles, 1);
        // The callback holds a reference to a local variable, so it must be gone from the shared
        // object before this function returns.
        GlobalHotKey::shared().setToggleSwitcher(nullptr);
    }
};

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    corvask::testing::isolate();
    GlobalHotKeyTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_global_hot_key.moc"
