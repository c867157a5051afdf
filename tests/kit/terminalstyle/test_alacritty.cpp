/*
 * Checks how Alacritty's TOML settings become a terminal style: taking values from a table,
 * merging imported files and choosing among candidate paths. The load tests pass through style()
 * and compare the text describe() makes of the result, so one string shows which file won each
 * slot. Their files come from a FileTree on disk or from MemoryFiles, whose counters tell how
 * often a path was read. Two tests also call readTable() directly, to pin down how it treats files
 * already on the import path and how many readings it allows itself.
 */
#include "kit/terminalstyle/alacritty.h"
#include "support/file_tree.h"
#include "support/isolation.h"
#include "support/memory_files.h"
#include "support/terminal_style_text.h"

#include <QDir>

using namespace corvask;
using testing::describe;
using testing::FileTree;

// Qt Test runs the private slots as tests and pairs a slot with its rows by name:
// styleFromTable_data() feeds styleFromTable(), so the two must be renamed together. The class
// lives in a .cpp file, which is why the moc output is included at the end.
class AlacrittyTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void styleFromTable_data() {
        QTest::addColumn<QString>("toml");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        // Normal colours fill ansi0 to ansi7 and bright ones ansi8 to ansi15, so bright black is 8
        // and bright white 8 + 7 = 15. The row also mixes the accepted spellings: '#', the 0x
        // prefix, and three digits that double to six, #abc becoming #AABBCC.
        QTest::newRow("every slot")
            << "[colors.primary]\nbackground = '#111111'\nforeground = '0x222222'\n[colors.cursor]\ncursor = "
               "'#abc'\n"
               "[colors.selection]\nbackground = '#444444'\n"
               "[colors.normal]\nblack = '#000000'\nwhite = '#000007'\n[colors.bright]\nblack = "
               "'#000008'\nwhite = '#00000f'\n"
               "[font]\nnormal = { family = 'Fira Code', style = 'Regular' }\nsize = 12"
            << "background=#111111 foreground=#222222 cursor=#AABBCC selection=#444444 ansi0=#000000 "
               "ansi7=#000007 "
               "ansi8=#000008 ansi15=#00000F | font=Fira Code | size=12";
        // Valid TOML, but no value has a usable type or form: a colour name, a number as a colour,
        // an array, a size in quotes. Each is dropped by itself without failing the table.
        QTest::newRow("values of the wrong kind")
            << "colors.primary.background = 'red'\ncolors.cursor.cursor = 'CellForeground'\n"
               "colors.primary.foreground = 3\ncolors.normal.red = ['#ff0000']\nfont.normal.family = "
               "1\nfont.size = '12'"
            << "";
        // The text before the bar is the colour part, empty here, hence the leading space in the
        // expected string.
        QTest::newRow("float size") << "font.size = 11.5"
                                    << " | size=11.5";
        // TOML allows inf as a float, so the parser lets it through and the size has to be refused
        // afterwards.
        QTest::newRow("infinite size") << "font.size = inf"
                                       << "";
    }

    void styleFromTable() {
        QFETCH(QString, toml);
        QFETCH(QString, expected);
        QCOMPARE(describe(Alacritty::styleFromTable(MiniTOML::parse(toml))), expected);
    }

    void imports() {
        FileTree tree;
        tree.write(
            QStringLiteral("themes/theme.toml"),
            "import = ['nested.toml']\n[colors.primary]\nbackground = '#999999'\nforeground = '#888888'\n"
            "[colors.normal]\nred = '#990000'\n");
        tree.write(QStringLiteral("themes/nested.toml"),
                   "colors.normal.green = '#009900'\n"); // relative to themes/
        // A decoy: if nested.toml were looked up beside the main file instead of beside
        // theme.toml, green would come out as #FFFFFF.
        tree.write(QStringLiteral("nested.toml"), "colors.normal.green = '#ffffff'\n");
        tree.write(QStringLiteral("later.toml"), "[colors.normal]\nred = '#aa0000'\n");
        const QString main =
            tree.write(QStringLiteral("alacritty.toml"),
                       "[general]\nimport = ['themes/theme.toml', 'missing.toml', 'later.toml']\n"
                       "[colors.primary]\nbackground = '#111111'\n");
        // The importing file beats its imports, so background is #111111 and not #999999. Among
        // imports the later one wins, so red goes from #990000 to #AA0000. The missing file in
        // between is skipped without stopping the list.
        QCOMPARE(describe(Alacritty::style({main})),
                 QStringLiteral("background=#111111 foreground=#888888 ansi1=#AA0000 ansi2=#009900"));
    }

    void importCycle() {
        FileTree tree;
        // The detour through x, a folder that does not exist, names a.toml in another spelling, so
        // the path has to be cleaned as text before it is compared with the files being read.
        tree.write(QStringLiteral("b.toml"),
                   "import = ['./x/../a.toml']\ncolors.primary.background = '#222222'\n"
                   "colors.primary.foreground = '#222222'\n");
        // Here the import is a plain string instead of an array, which is accepted as a list of
        // one.
        const QString a = tree.write(QStringLiteral("a.toml"),
                                     "import = 'b.toml'\ncolors.primary.background = '#111111'\n");
        QCOMPARE(describe(Alacritty::style({a})), QStringLiteral("background=#111111 foreground=#222222"));
        // The second argument holds the files already on the import path. With a.toml in it,
        // b.toml skips that import and still yields its own values.
        const auto table = Alacritty::readTable(tree.path(QStringLiteral("b.toml")), {a});
        QVERIFY(table);
        QCOMPARE(table->value(QStringLiteral("colors.primary.background"), MiniTOML::Value::fromString({}))
                     .string(),
                 QStringLiteral("#222222"));
        // A file that is itself on the path gives no table at all, which is what ends a cycle.
        QCOMPARE(Alacritty::readTable(a, {a}), std::nullopt);
    }

    // The two import keys are not merged: once general.import exists, even as an empty list, the
    // top-level key is ignored.
    void generalImportHidesImport() {
        FileTree tree;
        tree.write(QStringLiteral("theme.toml"), "colors.primary.background = '#111111'\n");
        const QString main =
            tree.write(QStringLiteral("alacritty.toml"), "general.import = []\nimport = ['theme.toml']\n");
        QCOMPARE(describe(Alacritty::style({main})), QString());
    }

    void firstReadableCandidateWins() {
        FileTree tree;
        const QString empty = tree.write(QStringLiteral("first.toml"), "[window]\nopacity = 0.9\n");
        const QString full =
            tree.write(QStringLiteral("third.toml"), "colors.primary.background = '#111111'\n");
        // The byte 0xFF cannot occur in UTF-8, so this file counts as unreadable although the rest
        // of it is a valid setting.
        const QString broken =
            tree.write(QStringLiteral("broken.toml"), "colors.primary.background = '#222222'\xff\n");
        // The missing and the broken file are passed over, then first.toml wins because it can be
        // read, even though it sets no colour. The search does not go on to third.toml for a
        // fuller style.
        QCOMPARE(describe(Alacritty::style({tree.path(QStringLiteral("missing.toml")), broken, empty, full})),
                 QString());
        QCOMPARE(describe(Alacritty::style({tree.path(QStringLiteral("missing.toml")), full})),
                 QStringLiteral("background=#111111"));
        // No readable candidate gives nullopt, which callers can tell apart from a style with
        // nothing set.
        QCOMPARE(Alacritty::style({tree.path(QStringLiteral("missing.toml"))}), std::nullopt);
    }

    void candidates() {
        const QString home = QDir::homePath();
        const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", "/xdg");
        QCOMPARE(Alacritty::configCandidates(),
                 (QStringList{QStringLiteral("/xdg/alacritty/alacritty.toml"),
                              home + QStringLiteral("/.config/alacritty/alacritty.toml"),
                              home + QStringLiteral("/.alacritty.toml")}));
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(Alacritty::configCandidates().first(),
                 home + QStringLiteral("/.config/alacritty/alacritty.toml"));
        qputenv("XDG_CONFIG_HOME", saved);
    }

    // A theme imported along two paths is read from the reader once per load, and still applies on both.
    void sharedImportIsReadOnce() {
        // The order matters: a.toml turns the shared red #020000 into #010000, then b.toml brings
        // #020000 back. Skipping the shared file on its second use would leave #010000.
        const testing::MemoryFiles files({
            {QStringLiteral("/c/alacritty.toml"), QStringLiteral("import = ['a.toml', 'b.toml']")},
            {QStringLiteral("/c/a.toml"),
             QStringLiteral("import = ['common.toml']\ncolors.normal.red = '#010000'")},
            {QStringLiteral("/c/b.toml"), QStringLiteral("import = ['common.toml']")},
            {QStringLiteral("/c/common.toml"), QStringLiteral("colors.normal.red = '#020000'")},
        });
        const TextReader reader = files.reader();
        const QHash<QString, int>& reads = files.reads();
        QCOMPARE(describe(Alacritty::style({QStringLiteral("/c/alacritty.toml")}, reader)),
                 QStringLiteral("ansi1=#020000"));
        QCOMPARE(reads.value(QStringLiteral("/c/common.toml")), 1);
    }

    // Each file imports the next one twice, and the last closes a cycle back to the first: 2^40 import paths,
    // which must not mean 2^40 readings.
    void importDiamondsStayCheap() {
        QHash<QString, QString> texts;
        // The second spelling, with './', leads to the same file, so both must count as one. Each
        // level sets its own red, level 7 giving '#000007', and the file nearest the start must
        // win.
        for (int level = 0; level < 40; ++level)
            texts.insert(QStringLiteral("/d/f%1.toml").arg(level),
                         QStringLiteral("import = ['f%1.toml', './f%1.toml']\ncolors.normal.red = '#%2'")
                             .arg(level + 1)
                             .arg(level, 6, 10, QLatin1Char('0')));
        // Only the last file sets blue, so blue in the result proves that the load went through
        // all 40 levels.
        texts.insert(QStringLiteral("/d/f40.toml"),
                     QStringLiteral("colors.normal.blue = '#000040'\nimport = ['f0.toml']"));
        const testing::MemoryFiles files(texts);
        QCOMPARE(describe(Alacritty::style({QStringLiteral("/d/f0.toml")}, files.reader())),
                 QStringLiteral("ansi1=#000000 ansi4=#000040"));
        QCOMPARE(files.reads().size(), 41);
        for (const int count : files.reads())
            QCOMPARE(count, 1);
        // Starting one file later puts f0 at the far end of the cycle. Its red #000000 must now
        // lose to #000001 from f1.
        QCOMPARE(describe(Alacritty::style({QStringLiteral("/d/f1.toml")}, files.reader())),
                 QStringLiteral("ansi1=#000001 ansi4=#000040"));
    }

    // Every file imports every other one: each set of files on the import path reads differently, so the
    // readings grow exponentially with the files. A load stops at a bounded number of readings, and reads
    // each file from its source once.
    void everyFileImportingEveryOtherStaysBounded() {
        constexpr int count = 16;
        QStringList names;
        // The list includes the file's own name as well, so every file also tries to import
        // itself.
        for (int i = 0; i < count; ++i)
            names.append(QStringLiteral("'f%1.toml'").arg(i));
        QHash<QString, QString> texts;
        for (int i = 0; i < count; ++i)
            texts.insert(QStringLiteral("/k/f%1.toml").arg(i),
                         QStringLiteral("import = [%1]\ncolors.normal.red = '#%2'")
                             .arg(names.join(QLatin1Char(',')))
                             .arg(i, 6, 10, QLatin1Char('0')));
        const testing::MemoryFiles files(texts);
        QCOMPARE(describe(Alacritty::style({QStringLiteral("/k/f0.toml")}, files.reader())),
                 QStringLiteral("ansi1=#000000"));
        QCOMPARE(files.reads().size(), count);
        for (const int reads : files.reads())
            QCOMPARE(reads, 1);

        // Read without a cache in between, every reading reaches the reader.
        const testing::MemoryFiles uncached(texts);
        // readTable() does not cache by itself, so the counters now show its readings directly.
        // Unbounded, any of the 15 other files could follow f0 and any subset of the remaining 14:
        // 15 × 2^14 = 245,760 combinations.
        const auto table = Alacritty::readTable(QStringLiteral("/k/f0.toml"), {}, uncached.reader());
        QVERIFY(table);
        // Reaching the limit must not lose the result: f0 still supplies its own red.
        QCOMPARE(describe(Alacritty::styleFromTable(*table)), QStringLiteral("ansi1=#000000"));
        int readings = 0;
        for (const int reads : uncached.reads())
            readings += reads;
        QVERIFY2(readings <= 1000, qPrintable(QString::number(readings)));
    }
};

CORVASK_TEST_MAIN(AlacrittyTest)
#include "test_alacritty.moc"
