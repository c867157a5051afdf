/*
 * Checks how iTerm2 settings become styles: preference lists in binary and XML form, dynamic
 * profile files, colour presets and font strings. Helpers at the top encode property lists byte by
 * byte, or flatten a result or an error into one line of text, so that a single comparison covers
 * the whole outcome. Fixture bytes go straight into the parser, while the last test works on real
 * files in the test home. That test expects its folder to be absent at the start, so it removes
 * what it made at the end.
 */
#include "kit/terminalstyle/iterm2.h"
#include "kit/terminalstyle/terminal_settings_error.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/terminal_style_text.h"

#include <QFile>

#include <sys/stat.h>

using namespace corvask;
using testing::describe;

namespace {

// Aborts the whole run when the file is missing. Returning empty bytes instead would look like the
// empty input that unreadableFiles passes on purpose.
QByteArray fixture(const QString& name) {
    QFile file(QStringLiteral(CORVASK_TEST_DATA "/kit/terminalstyle/") + name);
    if (!file.open(QIODevice::ReadOnly)) qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// The body is inserted without escaping, so callers must pass well-formed XML.
QByteArray xmlPlist(const QByteArray& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// Writes from the last byte to the first, shifting the value right by 8 bits each time:
// bigEndian(0x1234, 4) gives 00 00 12 34. Bits that do not fit into the given size are dropped.
QByteArray bigEndian(quint64 value, int size) {
    QByteArray bytes(size, '\0');
    for (int i = size - 1; i >= 0; --i, value >>= 8)
        bytes[i] = char(value & 0xff);
    return bytes;
}

// A binary property list of already encoded objects; object 0 is the top and references take 4 bytes.
QByteArray binaryPlist(const QByteArrayList& objects) {
    QByteArray out("bplist00");
    QList<qsizetype> offsets;
    for (const QByteArray& object : objects) {
        // Offsets count from the start of the file, so the 8-byte header puts object 0 at offset
        // 8.
        offsets.append(out.size());
        out += object;
    }
    // Must be taken before the offsets are appended, since the trailer has to point at the start
    // of the table.
    const qsizetype table = out.size();
    for (const qsizetype offset : offsets)
        out += bigEndian(quint64(offset), 4);
    // The trailer is 32 bytes: 6 unused, the width of an offset, the width of a reference, the
    // object count, the number of the top object and the position of the offset table. Both widths
    // are 4, matching the bigEndian(..., 4) calls here and in container().
    return out + QByteArray(6, '\0') + char(4) + char(4) + bigEndian(quint64(objects.size()), 8) +
           bigEndian(0, 8) + bigEndian(quint64(table), 8);
}

// An array (marker 0xA) or dictionary (0xD, keys first) of fewer than 15 references.
QByteArray container(char marker, const QList<quint32>& references) {
    // The marker fills the high four bits and the count the low four. A dictionary counts pairs,
    // so references {1, 2, 3, 3} give 0xD2 with keys 1 and 2, both holding object 3.
    QByteArray object(1, char(marker << 4 | (marker == 0xd ? references.size() / 2 : references.size())));
    for (const quint32 reference : references)
        object += bigEndian(reference, 4);
    return object;
}

QByteArray asciiString(const QByteArray& text) {
    // Up to 14 characters the length sits in the marker itself: "Ansi 0 Color" has 12, giving
    // 0x5C. From 15 on, 0x5F announces a separate one-byte length, so the text must stay below 256
    // bytes.
    if (text.size() < 15) return char(0x50 | text.size()) + text;
    return QByteArray("\x5f\x10") + char(text.size()) + text;
}

// Keeps the order and any duplicates of the list, because the tests check both. A star marks a
// default profile.
QString profileList(const QList<TerminalProfile>& profiles) {
    QStringList entries;
    for (const TerminalProfile& profile : profiles)
        entries.append(profile.id + QLatin1Char('=') + profile.name + (profile.isDefault ? "*" : ""));
    return entries.join(QLatin1String(", "));
}

// Turns the expected failures into text, so that a data row can ask for a style or an error alike.
// An exception of another type passes through and fails the test.
QString styleOrError(const std::optional<QString>& profile, const QByteArray& preferences,
                     const QByteArrayList& dynamic = {}) {
    try {
        return describe(ITerm2::style(profile, preferences, dynamic));
    } catch (const TerminalSettingsError& error) {
        return (error.kind() == TerminalSettingsError::Kind::profileNotFound ? "not found: "
                                                                             : "unreadable: ") +
               error.text();
    }
}

// The colours that several rows below share; each row appends its own font part.
const QString mainStyle =
    "background=#000000 foreground=#FFFFFF selection=#333333 ansi1=#8040FF ansi2=#000000";

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data".
class ITerm2Test : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Both encodings must give the same list. G-A appears twice and is starred twice, so a
    // repeated guid is neither merged nor loses its default mark.
    void profileListBinaryAndXml() {
        const QString expected = "G-A=Main*, G-B=Split, G-A=Duplicate*, G-C=G-C";
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2.plist"), {})), expected);
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2-xml.plist"), {})), expected);
        // Dynamic profiles come after those of the preferences.
        QCOMPARE(profileList(ITerm2::profiles(fixture("iterm2.plist"),
                                              {fixture("dynamic-binary.plist"), fixture("dynamic.json")})),
                 expected + ", D-1=Child of Split, D-2=Orphan, D-3=Inherits default, D-4=Child of Split");
    }

    void styles_data() {
        QTest::addColumn<QString>("profile"); // empty: none asked for
        QTest::addColumn<QString>("expected");
        QTest::newRow("default profile") << "" << mainStyle + " | font=Fira Code | size=13.5";
        // Two profiles carry this guid; the first one wins, which is why the result equals that of
        // the default profile.
        QTest::newRow("first of a shared guid") << "G-A" << mainStyle + " | font=Fira Code | size=13.5";
        QTest::newRow("light and dark") << "G-B"
                                        << "background=#FFFFFF | dark: background=#000000 ansi15=#0000FF";
        // Neither side has a colour, yet the dark part still appears: the split into two schemes
        // survives without any colours.
        QTest::newRow("separate without suffixed keys") << "G-C"
                                                        << " | dark:  | font=Monaco";
        QTest::newRow("unknown") << "G-X"
                                 << "not found: G-X";
        // Compared with G-B, only the dark background changes, from #000000 to #808080. The light
        // background and ansi15 come from the parent.
        QTest::newRow("merged over named parent")
            << "D-1"
            << "background=#FFFFFF | dark: background=#808080 ansi15=#0000FF";
        // With a parent that cannot be found, the profile keeps just its own font and does not
        // fall back to the default profile's colours.
        QTest::newRow("named parent missing") << "D-2"
                                              << " | font=Hack | size=10";
        QTest::newRow("parent is the default") << "D-3" << mainStyle + " | font=Iosevka | size=11";
        // Inheritance does not chain: a parent that is itself dynamic contributes nothing, so the
        // result is empty.
        QTest::newRow("dynamic parent gives its own keys only") << "D-4"
                                                                << "";
    }

    void styles() {
        QFETCH(QString, profile);
        QFETCH(QString, expected);
        // The broken entry sits between two good ones, so an unreadable dynamic file must be
        // skipped without losing its neighbours.
        QCOMPARE(styleOrError(profile.isEmpty() ? std::nullopt : std::optional(profile),
                              fixture("iterm2.plist"),
                              {fixture("dynamic-binary.plist"), "{broken", fixture("dynamic.json")}),
                 expected);
    }

    void defaultsAndEmptyFiles() {
        const QByteArray none = xmlPlist("<dict/>");
        // When no profile was asked for, the error names "default" in place of a guid.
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
        QCOMPARE(styleOrError(QStringLiteral("d"), noDefault, {dynamic}),
                 QStringLiteral(" | font=A | size=1"));
        // The first bookmark has no Guid and is left out of the list, although it can still serve
        // as the default style above. The second has no Name and shows its guid instead. No star
        // appears, as "gone" matches no profile.
        QCOMPARE(profileList(ITerm2::profiles(noDefault, {dynamic})), QStringLiteral("2=2, d=D"));
        // Bookmarks of another type count as none.
        QCOMPARE(styleOrError(std::nullopt, xmlPlist("<dict><key>New Bookmarks</key><array><string>x</string>"
                                                     "</array></dict>")),
                 QStringLiteral("not found: default"));
    }

    // Each input must fail with the same error through all three entry points: style, profiles and
    // colorScheme.
    void unreadableFiles() {
        for (const QByteArray& bytes :
             {QByteArray(), QByteArray("garbage"), fixture("array.itermcolors"),
              QByteArray("bplist00\xff\xff\xff"), fixture("iterm2.plist").left(200)}) {
            QCOMPARE(styleOrError(std::nullopt, bytes),
                     QStringLiteral("unreadable: not an iTerm2 property list"));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, ITerm2::profiles(bytes, {}));
            QVERIFY_THROWS_EXCEPTION(TerminalSettingsError, ITerm2::colorScheme(bytes));
        }
    }

    void colorPreset() {
        QCOMPARE(describe(ITerm2::colorScheme(fixture("preset.itermcolors"))),
                 QStringLiteral("background=#0080FF ansi0=#1A334D"));
    }

    // Binary lists refer to objects by number, so a few bytes can describe a huge or very deep tree.
    void hostileBinaryListsAreRefused() {
        // Each list is a dictionary whose one value, object 2, starts the attack.
        const QByteArrayList top{container(0xd, {1, 2}), asciiString("Ansi 0 Color")};
        QByteArrayList doubling = top; // each level holds the next one twice: 2^64 leaves
        // Objects 0 and 1 are already in the list, so level equals the number of the object being
        // added. Level 65 refers to object 66, the string appended after the loop.
        for (quint32 level = 2; level < 66; ++level)
            doubling.append(container(0xa, {level + 1, level + 1}));
        doubling.append(asciiString("x"));
        QByteArrayList deep = top; // arrays nested 200,000 levels deep
        // A reader that recurses without a limit would run out of stack here. Numbers up to
        // 200,002 do not fit into two bytes, hence the 4-byte references.
        for (quint32 level = 2; level < 200002; ++level)
            deep.append(container(0xa, {level + 1}));
        deep.append(asciiString("x"));
        // Objects 2 and 3 contain each other, so following the references would not end.
        const QByteArrayList loop = top + QByteArrayList{container(0xa, {3}), container(0xa, {2})};
        for (const QByteArrayList& objects : {doubling, deep, loop})
            QCOMPARE(styleOrError(std::nullopt, binaryPlist(objects)),
                     QStringLiteral("unreadable: not an iTerm2 property list"));

        // A colour shared by two slots is an ordinary list.
        const QByteArray component = char(0x23) + bigEndian(0x3fe0000000000000, 8); // 0.5
        // Object 3 is the value of both slots and object 7 of all three components. Refusing every
        // repeated reference would stop the attacks above but also reject this list.
        const QByteArrayList shared{container(0xd, {1, 2, 3, 3}),    asciiString("Ansi 1 Color"),
                                    asciiString("Background Color"), container(0xd, {4, 5, 6, 7, 7, 7}),
                                    asciiString("Red Component"),    asciiString("Green Component"),
                                    asciiString("Blue Component"),   component};
        // 0.5 × 255 is 127.5, which rounds to 128, or 0x80.
        QCOMPARE(describe(ITerm2::colorScheme(binaryPlist(shared))),
                 QStringLiteral("background=#808080 ansi1=#808080"));
    }

    // Expected values read "family|size", with "-" for a part that is absent.
    void fonts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("one word") << "Monaco 12"
                                  << "Monaco|12";
        QTest::newRow("two words") << "Fira Code 13.5"
                                   << "Fira Code|13.5";
        QTest::newRow("exponent") << "X 1.2e1"
                                  << "X|12";
        QTest::newRow("name alone") << "Menlo-Regular"
                                    << "Menlo-Regular|-";
        QTest::newRow("not a number") << "Menlo Bold"
                                      << "Menlo Bold|-";
        // Some number parsers accept hexadecimal; here the word must stay part of the name.
        QTest::newRow("hex is no size") << "Menlo 0x10"
                                        << "Menlo 0x10|-";
        QTest::newRow("infinity is no size") << "Menlo inf"
                                             << "Menlo inf|-";
        // Nothing follows the last space, so there is no size and the text is kept whole, space
        // included.
        QTest::newRow("trailing space") << "Menlo 12 "
                                        << "Menlo 12 |-";
        QTest::newRow("size alone") << " 12"
                                    << "|12";
        // Here the family is absent, whereas " 12" above gives one that is present but empty.
        QTest::newRow("empty") << ""
                               << "-|-";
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
        // The folder does not exist yet, and that must give an empty list, not an error.
        QCOMPARE(ITerm2::dynamicProfileData(), QByteArrayList());
        QVERIFY(QDir().mkpath(folder));
        for (const auto& [name, bytes] : std::initializer_list<std::pair<QString, QByteArray>>{
                 {"b 10.JSON", "ten"}, {"b 9.plist", "nine"}, {"a.txt", "text"}, {"c.json", ""}}) {
            // Closed at the end of each pass, which flushes the bytes before the folder is read.
            QFile file(folder + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        // "b 9" comes before "b 10", so digits compare as numbers. The suffix matches in any case,
        // a.txt is ignored, and the empty c.json still counts as an entry.
        QCOMPARE(ITerm2::dynamicProfileData(), (QByteArrayList{"nine", "ten", ""}));
        // A FIFO would block the read and an endless device would fill memory: only regular files count.
        QCOMPARE(::mkfifo(QFile::encodeName(folder + "/fifo.json").constData(), 0600), 0);
        // The link has an accepted suffix, so the type of its target has to decide, not the name.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), folder + "/zero.plist"));
        QCOMPARE(ITerm2::dynamicProfileData(), (QByteArrayList{"nine", "ten", ""}));
        // Leaves the home as the first comparison of this test needs it.
        QDir(testing::home() + "/Library").removeRecursively();
    }
};

CORVASK_TEST_MAIN(ITerm2Test)
#include "test_iterm2.moc"
