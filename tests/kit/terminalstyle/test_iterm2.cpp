#include "kit/terminalstyle/iterm2.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/terminal_style_text.h"

#include <QFile>

using namespace corvask;
using testing::describe;

namespace {

QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(CORVASK_TEST_DATA "/kit/terminalstyle/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

QByteArray xmlPlist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

QString profileList(const QList<TerminalProfile>& profiles) {
    QStringList entries;
    for (const TerminalProfile& profile : profiles)
        entries.append(profile.id + QLatin1Char('=') + profile.name + (profile.isDefault ? "*" : ""));
    return entries.join(QLatin1String(", "));
}

QString styleOrError(const std::optional<QString>& profile, const QByteArray& preferences,
                     const QByteArrayList& dynamic = {}) {
    try {
        return describe(ITerm2::style(profile, preferences, dynamic));
    } catch (const TerminalSettingsError& error) {
        return (error.kind() == TerminalSettingsError::Kind::profileNotFound ? "not found: " : "unreadable: ") +
               error.text();
    }
}

const QString mainStyle = "background=#000000 foreground=#FFFFFF selection=#333333 ansi1=#8040FF ansi2=#000000";

} // namespace

class ITerm2Test : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void profileListBinaryAndXml() {
        const QString expected = "G-A=Main*, G-B=Split, G-A=Duplicate*, G-C=G-C";
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2.plist"), {})), expected);
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2-xml.plist"), {})), expected);
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2.plist"),
                                              {fixture("dynamic-binary.plist"), fixture("dynamic.json")})),
                 expected + ", D-1=Child of Split, D-2=Orphan, D-3=Inherits default, D-4=Child of Split");
    }

    void styles_data() {
        QTest::addColumn<QString>("profile"); // empty: none asked for
        QTest::addColumn<QString>("expected");
        QTest::newRow("default profile") << "" << mainStyle + " | font=Fira Code | size=13.5";
        QTest::newRow("first of a shared guid") << "G-A" << mainStyle + " | font=Fira Code | size=13.5";
        QTest::newRow("light and dark") << "G-B" << "background=#FFFFFF | dark: background=#000000 ansi15=#0000FF";
        QTest::newRow("separate without suffixed keys") << "G-C" << " | dark:  | font=Monaco";
        QTest::newRow("unknown") << "G-X" << "not found: G-X";
        QTest::newRow("merged over named parent")
            << "D-1" << "background=#FFFFFF | dark: background=#808080 ansi15=#0000FF";
        QTest::newRow("named parent missing") << "D-2" << " | font=Hack | size=10";
        QTest::newRow("parent is the default") << "D-3" << mainStyle + " | font=Iosevka | size=11";
        QTest::newRow("dynamic parent gives its own keys only") << "D-4" << "";
    }

    void styles() {
        QFETCH(QString, profile);
        QFETCH(QString, expected);
        QCOMPARE(styleOrError(profile.isEmpty() ? std::nullopt : std::optional(profile), fixture("iterm2.plist"),
                              {fixture("dynamic-binary.plist"), "{broken", fixture("dynamic.json")}),
                 expected);
    }

    void defaultsAndEmptyFiles() {
        const QByteArray none = xmlPlist("<dict/>");
        QCOMPARE(styleOrError(std::nullopt, none), QStringLiteral("not found: default"));
        QCOMPARE(styleOrError(QStringLiteral("G"), none), QStringLiteral("not found: G"));

        // No default named: the first profile, and dynamic profiles inherit from the first bookmark.
        const QByteArray noDefault = xmlPlist(
            "<dict><key>Default Bookmark Guid</key><string>gone</string><key>New Bookmarks</key><array>"
            "<dict><key>Name</key><string>First</string><key>Normal Font</key><string>A 1</string></dict>"
            "<dict><key>Guid</key><string>2</string><key>Normal Font</key><string>B 2</string></dict>"
            "</array></dict>");
        QCOMPARE(styleOrError(std::nullopt, noDefault), QStringLiteral(" | font=A | size=1"));
        const QByteArray dynamic = R"({"Profiles": [{"Guid": "d", "Name": "D"}]})";
        QCOMPARE(styleOrError(QStringLiteral("d"), noDefault, {dynamic}), QStringLiteral(" | font=A | size=1"));
        QCOMPARE(profileList(ITerm2::profiles(noDefault, {dynamic})), QStringLiteral("2=2, d=D"));
        // Bookmarks of another type count as none.
        QCOMPARE(styleOrError(std::nullopt, xmlPlist("<dict><key>New Bookmarks</key><array><string>x</string>"
                                                     "</array></dict>")),
                 QStringLiteral("not found: default"));
    }

    void unreadableFiles() {
        for (const QByteArray& bytes : {QByteArray(), QByteArray("garbage"), fixture("array.itermcolors"),
                                        QByteArray("bplist00\xff\xff\xff"), fixture("iterm2.plist").left(200)}) {
            QCOMPARE(styleOrError(std::nullopt, bytes), QStringLiteral("unreadable: not an iTerm2 property list"));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, ITerm2::profiles(bytes, {}));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, ITerm2::colorScheme(bytes));
        }
    }

    void colorPreset() {
        QCOMPARE(describe(ITerm2::colorScheme(fixture("preset.itermcolors"))),
                 QStringLiteral("background=#0080FF ansi0=#1A334D"));
    }

    void fonts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one word") << "Monaco 12" << "Monaco|12";
        QTest::newRow("two words") << "Fira Code 13.5" << "Fira Code|13.5";
        QTest::newRow("exponent") << "X 1.2e1" << "X|12";
        QTest::newRow("name alone") << "Menlo-Regular" << "Menlo-Regular|-";
        QTest::newRow("not a number") << "Menlo Bold" << "Menlo Bold|-";
        QTest::newRow("hex is no size") << "Menlo 0x10" << "Menlo 0x10|-";
        QTest::newRow("infinity is no size") << "Menlo inf" << "Menlo inf|-";
        QTest::newRow("trailing space") << "Menlo 12 " << "Menlo 12 |-";
        QTest::newRow("size alone") << " 12" << "|12";
        QTest::newRow("empty") << "" << "-|-";
    }

    void fonts() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto [family, size] = ITerm2::font(text);
        QCOMPARE(family.value_or("-") + "|" + (size ? QString::number(*size) : "-"), expected);
    }

    void dynamicProfileFilesFromTheFolder() {
        const QString folder = ITerm2::dynamicProfilesFolder();
        QCOMPARE(folder, testing::home() + "/Library/Application Support/iTerm2/DynamicProfiles");
        QCOMPARE(ITerm2::dynamicProfileData(), QByteArrayList());
        QVERIFY(QDir().mkpath(folder));
        for (const auto& [name, bytes] : std::initializer_list<std::pair<QString, QByteArray>>{
                 {"b 10.JSON", "ten"}, {"b 9.plist", "nine"}, {"a.txt", "text"}, {"c.json", ""}}) {
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(ITerm2::dynamicProfileData(), (QByteArrayList{"nine", "ten", ""}));
        QDir(testing::home() + "/Library").removeRecursively();
    }
};

CORVASK_TEST_MAIN(ITerm2Test)
#include "test_iterm2.moc"
