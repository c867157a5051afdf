/*
 * Holds the table of keyboard chords to its rules: a row for each action id, one key press to a
 * chord, no clash between commands that can hear the same key, and nothing taken from the desktops
 * or from a shell's plain Ctrl with a letter. The tests share no state and may run in any order;
 * each asks KeyChords and compares the answer with literal values or, for Openbox, with the rc.xml
 * on the machine. Both desktop tests turn the kept chords into a set of QKeySequence and look up
 * what allKeys gives for each row, so both sides must come down to the same single press.
 */
#include "app/ui/key_chords.h"

#include "support/widgets_test_main.h"

#include <QFile>
#include <QSet>
#include <QTest>
#include <QXmlStreamReader>
#include <optional>

using namespace corvask;

namespace {

// Labels a row for failure messages by the number of its ActionId: id 3 on Ctrl+Shift+T would read
// "action 3 (Ctrl+Shift+T)". The keys are joined on after arg() has run, so nothing in them can be
// taken for a placeholder.
QString name(const KeyChord& chord) {
    return QStringLiteral("action %1 (").arg(int(chord.id)) + chord.keys.toString() + QLatin1Char(')');
}

// An Openbox key ("S-A-Left", "W-d") as Qt writes it; none for what Qt cannot hold (Super, Hyper).
std::optional<QKeySequence> openboxChord(const QString& key) {
    // The key is the last part and what is left are modifiers: "S-A-Left" splits into S, A and
    // Left. Splitting an empty string still gives one empty part, so takeLast() has something to
    // take, and the count check at the end turns it away.
    QStringList parts = key.split(QLatin1Char('-'));
    QString written = parts.takeLast();
    // Only one-character keys are raised, so "d" becomes "D" while names such as "Left" keep their
    // spelling.
    if (written.size() == 1) written = written.toUpper();
    // Names not mapped here go to Qt as they stand, and the parse below decides whether it knows
    // them.
    if (written == QLatin1String("Escape")) written = QStringLiteral("Esc");
    // Each modifier goes in front of the last, so "S-A-Left" grows to "Shift+Left" and then
    // "Alt+Shift+Left". The order does not matter to the result, since QKeySequence keeps
    // modifiers as flags. A modifier outside these four letters, such as W, drops the whole key.
    for (const QString& modifier : parts) {
        if (modifier == QLatin1String("S"))
            written.prepend(QStringLiteral("Shift+"));
        else if (modifier == QLatin1String("C"))
            written.prepend(QStringLiteral("Ctrl+"));
        else if (modifier == QLatin1String("A") || modifier == QLatin1String("M"))
            written.prepend(QStringLiteral("Alt+"));
        else
            return std::nullopt;
    }
    // PortableText keeps the parse independent of the language the test runs in.
    const QKeySequence keys = QKeySequence::fromString(written, QKeySequence::PortableText);
    // Empty text gives a count of 0, and a name Qt does not know gives Key_unknown; neither can be
    // compared with a chord. The count is tested first because keys[0] exists only when it is not
    // 0.
    if (keys.count() != 1 || keys[0].key() == Qt::Key_unknown) return std::nullopt;
    return keys;
}

} // namespace

// QTest runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. QVERIFY and QCOMPARE return from the slot when they fail, so a loop stops at
// the first chord that breaks its rule.
class KeyChordsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyIdHasOneRowAndOneChord() {
        const QList<KeyChord>& all = KeyChords::all();
        // Counts the ids by the number of the last one, so quit must stay last in ActionId and the
        // ids must run from 0 without gaps. A new id belongs before quit.
        QCOMPARE(all.size(), static_cast<int>(ActionId::quit) + 1);
        for (int i = 0; i < all.size(); ++i) {
            const auto id = static_cast<ActionId>(i);
            // The lookup must give back the row that carries the id asked for, not merely some
            // row.
            QCOMPARE(KeyChords::chord(id).id, id);
            // One press, not a sequence of several: noBareControlLetter reads keys[0] alone and
            // relies on this.
            QCOMPARE(all[i].keys.count(), 1);
            QVERIFY(KeyChords::has(id));
            QVERIFY2(!KeyChords::text(id).isEmpty(), qPrintable(name(all[i])));
        }
        // The first number past quit has no row, and has() must say so.
        QVERIFY(!KeyChords::has(static_cast<ActionId>(all.size())));
    }

    // Commands may share a chord only if their contexts do not overlap, as with terminal and
    // commitText. allKeys is compared rather than the row's own chord, so a second chord such as
    // the palette's Ctrl+Shift+P can clash too.
    void noTwoCommandsShareAChordWhereBothCanHearIt() {
        const QList<KeyChord>& all = KeyChords::all();
        // Starting j after i takes each pair once and never sets a row against itself.
        for (int i = 0; i < all.size(); ++i)
            for (int j = i + 1; j < all.size(); ++j)
                if (KeyChords::overlap(all[i].context, all[j].context))
                    for (const QKeySequence& a : KeyChords::allKeys(all[i].id))
                        for (const QKeySequence& b : KeyChords::allKeys(all[j].id))
                            QVERIFY2(a != b,
                                     qPrintable(name(all[i]) + QStringLiteral(" and ") + name(all[j])));
    }

    // The palette also answers the chord Linux editors give it; the table's own chord stays first.
    void thePaletteAnswersControlShiftPToo() {
        QVERIFY(KeyChords::matches(Qt::CTRL | Qt::SHIFT | Qt::Key_P, ActionId::commandPalette));
        QVERIFY(KeyChords::matches(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P, ActionId::commandPalette));
        // The second chord must count as the program's as well, or a terminal with the focus would
        // keep it.
        QVERIFY(KeyChords::isProgramChord(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        QCOMPARE(KeyChords::allKeys(ActionId::commandPalette).size(), 2);
        // Of the two chords only the table's own is shown to the user.
        QCOMPARE(KeyChords::text(ActionId::commandPalette), QStringLiteral("Ctrl+Alt+Shift+P"));
    }

    // Plain Ctrl with a letter belongs to the shells and agents in the terminal.
    void noBareControlLetter() {
        for (const KeyChord& chord : KeyChords::all()) {
            const QKeyCombination combination = chord.keys[0];
            // Key_A to Key_Z are consecutive values in Qt, so a range check finds the letters.
            const bool letter = combination.key() >= Qt::Key_A && combination.key() <= Qt::Key_Z;
            // The modifiers are compared whole, not tested for a Ctrl bit: Ctrl+Shift+C is allowed
            // because Shift is held too, and Ctrl+0 because its key is no letter.
            QVERIFY2(!(letter && combination.keyboardModifiers() == Qt::ControlModifier),
                     qPrintable(name(chord)));
        }
    }

    // What GNOME, KDE Plasma, Xfce and Openbox bind by default, left to them. Super is the desktops' own
    // modifier and no chord holds it.
    void noChordADesktopKeepsByDefault_data() {
        // Repeats the row's name so that the test can put it in its failure message.
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("kept");
        const QStringList arrows = {QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Up"),
                                    QStringLiteral("Down")};
        // Puts the modifiers before each arrow, so they must end in a plus sign: "Ctrl+Alt+" gives
        // Ctrl+Alt+Left, Ctrl+Alt+Right, Ctrl+Alt+Up and Ctrl+Alt+Down.
        const auto onArrows = [&arrows](const QString& modifiers) {
            QStringList chords;
            for (const QString& arrow : arrows)
                chords << modifiers + arrow;
            return chords;
        };
        // Both ends are included: "Alt+" from 2 to 10 gives the nine chords Alt+F2 to Alt+F10.
        const auto functionKeys = [](const QString& modifiers, int from, int to) {
            QStringList chords;
            for (int key = from; key <= to; ++key)
                chords << modifiers + QStringLiteral("F%1").arg(key);
            return chords;
        };
        // Workspaces, screenshots and the screen recorder, the session's keys.
        QTest::newRow("GNOME") << QStringLiteral("GNOME")
                               << onArrows(QStringLiteral("Ctrl+Alt+")) +
                                      onArrows(QStringLiteral("Ctrl+Alt+Shift+")) +
                                      functionKeys(QStringLiteral("Alt+"), 2, 10) +
                                      QStringList{QStringLiteral("Alt+Tab"),
                                                  QStringLiteral("Alt+Shift+Tab"),
                                                  QStringLiteral("Alt+`"),
                                                  QStringLiteral("Alt+Shift+`"),
                                                  QStringLiteral("Ctrl+Alt+Tab"),
                                                  QStringLiteral("Ctrl+Alt+Shift+Tab"),
                                                  QStringLiteral("Alt+Esc"),
                                                  QStringLiteral("Alt+Shift+Esc"),
                                                  QStringLiteral("Ctrl+Alt+Esc"),
                                                  QStringLiteral("Ctrl+Alt+Shift+Esc"),
                                                  QStringLiteral("Alt+Space"),
                                                  QStringLiteral("Alt+Shift+F6"),
                                                  QStringLiteral("Ctrl+Alt+T"),
                                                  QStringLiteral("Ctrl+Alt+Del"),
                                                  QStringLiteral("Ctrl+Alt+Shift+R"),
                                                  QStringLiteral("Alt+Print"),
                                                  QStringLiteral("Shift+Print")};
        // Desktops and effects on Ctrl+F-keys, KRunner, the window's menu, locking and killing.
        QTest::newRow("KDE Plasma") << QStringLiteral("KDE Plasma")
                                    << functionKeys(QStringLiteral("Ctrl+"), 1, 12) +
                                           functionKeys(QStringLiteral("Alt+"), 1, 4) +
                                           QStringList{QStringLiteral("Alt+Tab"),
                                                       QStringLiteral("Alt+Shift+Tab"),
                                                       QStringLiteral("Alt+`"),
                                                       QStringLiteral("Alt+Space"),
                                                       QStringLiteral("Alt+Shift+F12"),
                                                       QStringLiteral("Ctrl+Alt+A"),
                                                       QStringLiteral("Ctrl+Alt+Esc"),
                                                       QStringLiteral("Ctrl+Alt+Del"),
                                                       QStringLiteral("Ctrl+Alt+Shift+Del"),
                                                       QStringLiteral("Ctrl+Alt+Shift+PgUp"),
                                                       QStringLiteral("Ctrl+Alt+Shift+PgDown"),
                                                       QStringLiteral("Ctrl+Alt+L"),
                                                       QStringLiteral("Ctrl+Alt+T"),
                                                       QStringLiteral("Ctrl+Esc")};
        // xfwm4's workspaces and window keys, and the session's commands.
        QTest::newRow("Xfce") << QStringLiteral("Xfce")
                              << onArrows(QStringLiteral("Ctrl+Alt+")) +
                                     onArrows(QStringLiteral("Ctrl+Alt+Shift+")) +
                                     functionKeys(QStringLiteral("Ctrl+"), 1, 12) +
                                     functionKeys(QStringLiteral("Alt+"), 1, 12) +
                                     QStringList{
                                         QStringLiteral("Alt+Tab"),          QStringLiteral("Alt+Shift+Tab"),
                                         QStringLiteral("Alt+Ins"),          QStringLiteral("Alt+Del"),
                                         QStringLiteral("Alt+Space"),        QStringLiteral("Alt+Shift+PgUp"),
                                         QStringLiteral("Alt+Shift+PgDown"), QStringLiteral("Ctrl+Alt+Home"),
                                         QStringLiteral("Ctrl+Alt+End"),     QStringLiteral("Ctrl+Alt+D"),
                                         QStringLiteral("Ctrl+Alt+Del"),     QStringLiteral("Ctrl+Alt+L"),
                                         QStringLiteral("Ctrl+Alt+T"),       QStringLiteral("Ctrl+Alt+F"),
                                         QStringLiteral("Ctrl+Alt+Esc"),     QStringLiteral("Ctrl+Esc"),
                                         QStringLiteral("Ctrl+Shift+Esc"),   QStringLiteral("Alt+Print"),
                                         QStringLiteral("Shift+Print")};
        // rc.xml as Openbox installs it: desktops on Ctrl+Alt+arrows, sending windows on Shift+Alt+arrows.
        QTest::newRow("Openbox") << QStringLiteral("Openbox")
                                 << onArrows(QStringLiteral("Ctrl+Alt+")) +
                                        onArrows(QStringLiteral("Alt+Shift+")) +
                                        QStringList{
                                            QStringLiteral("Alt+F4"),      QStringLiteral("Alt+Esc"),
                                            QStringLiteral("Alt+Space"),   QStringLiteral("Alt+Print"),
                                            QStringLiteral("Alt+Tab"),     QStringLiteral("Alt+Shift+Tab"),
                                            QStringLiteral("Ctrl+Alt+Tab")};
    }
    void noChordADesktopKeepsByDefault() {
        QFETCH(QString, desktop);
        QFETCH(QStringList, kept);
        QSet<QKeySequence> keys;
        for (const QString& chord : kept) {
            const QKeySequence sequence = QKeySequence::fromString(chord, QKeySequence::PortableText);
            // A misspelt name in the lists above would parse to Key_unknown, match no chord and
            // let the test pass without checking anything, so each entry must parse to one known
            // press.
            QVERIFY2(sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown, qPrintable(chord));
            keys.insert(sequence);
        }
        // Every chord a command answers is looked up, the second ones included.
        for (const KeyChord& chord : KeyChords::all())
            for (const QKeySequence& sequence : KeyChords::allKeys(chord.id)) {
                QVERIFY2(!keys.contains(sequence),
                         qPrintable(desktop + QStringLiteral(" keeps ") + name(chord)));
                // Qt reports Super as MetaModifier on Linux. This is a bit test, so Super is
                // refused in combination with anything, without having to be listed for each
                // desktop.
                QVERIFY2(!(sequence[0].keyboardModifiers() & Qt::MetaModifier), qPrintable(name(chord)));
            }
    }

    // Where Openbox is installed, its own rc.xml says what it keeps.
    void noChordTheInstalledOpenboxKeeps() {
        QFile rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        // QSKIP leaves the slot and reports it as skipped, so a machine without the file does not
        // fail.
        if (!rc.open(QIODevice::ReadOnly)) QSKIP("Openbox is not installed");
        QXmlStreamReader xml(&rc);
        QSet<QKeySequence> kept;
        // atEnd() also turns true when the parser meets an error, so the loop ends on a broken
        // file and hasError() must be asked afterwards. Keys that openboxChord cannot express,
        // such as "W-d", are left out of the set.
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("keybind"))
                if (const std::optional<QKeySequence> keys =
                        openboxChord(xml.attributes().value(QLatin1String("key")).toString()))
                    kept.insert(*keys);
        QVERIFY(!xml.hasError());
        // Shift+Alt+Left is written "S-A-Left" in the file. Finding it shows that reading and
        // translating worked; an empty set would let the loop below pass whatever the table holds.
        QVERIFY(kept.contains(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Left)));
        for (const KeyChord& chord : KeyChords::all())
            for (const QKeySequence& sequence : KeyChords::allKeys(chord.id))
                QVERIFY2(!kept.contains(sequence),
                         qPrintable(QStringLiteral("Openbox keeps ") + name(chord)));
    }

    // The chords already settled for this desktop, as the user reads them.
    void settledChordsReadAsTheDesktopWritesThem() {
        // Keys are written by their unshifted symbol even where Shift is held: Ctrl+Shift+] and
        // not a brace. Changing a chord on purpose means changing its line here too.
        const QList<std::pair<ActionId, QString>> cases = {
            {ActionId::newSession, QStringLiteral("Ctrl+Shift+T")},
            {ActionId::closeSession, QStringLiteral("Ctrl+Shift+W")},
            {ActionId::tab1, QStringLiteral("Alt+1")},
            {ActionId::lastTab, QStringLiteral("Alt+9")},
            {ActionId::nextPane, QStringLiteral("Ctrl+Shift+]")},
            {ActionId::previousTab, QStringLiteral("Ctrl+Alt+Shift+[")},
            {ActionId::paneLeft, QStringLiteral("Alt+Left")},
            {ActionId::paneDown, QStringLiteral("Alt+Down")},
            {ActionId::toggleTerminal, QStringLiteral("Ctrl+Alt+J")},
            {ActionId::nextFile, QStringLiteral("Ctrl+Alt+PgDown")},
            {ActionId::previousFile, QStringLiteral("Ctrl+Alt+PgUp")},
            {ActionId::previousOpenNote, QStringLiteral("Ctrl+Alt+P")},
            {ActionId::sendOpenNotes, QStringLiteral("Ctrl+Alt+Shift+N")},
            {ActionId::recordRound, QStringLiteral("Ctrl+Alt+Shift+O")},
            {ActionId::biggerFont, QStringLiteral("Ctrl+=")},
            {ActionId::smallerFont, QStringLiteral("Ctrl+-")},
            {ActionId::actualFontSize, QStringLiteral("Ctrl+0")},
            {ActionId::copy, QStringLiteral("Ctrl+Shift+C")},
            {ActionId::quit, QStringLiteral("Ctrl+Shift+Q")},
        };
        for (const auto& [id, text] : cases)
            QCOMPARE(KeyChords::text(id), text);
    }

    // A terminal gives up the program's chords, however Shift reports the key, and keeps its own.
    void terminalsGiveUpTheProgramsChords_data() {
        // The press as a key event would report it, which can differ from how the table writes the
        // chord.
        QTest::addColumn<QKeyCombination>("pressed");
        QTest::addColumn<bool>("program");
        QTest::newRow("quit") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Q) << true;
        // With Shift held, a US layout reports the brace instead of the bracket. It must still be
        // recognised as previousTab's Ctrl+Alt+Shift+[.
        QTest::newRow("shifted bracket")
            << QKeyCombination(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_BraceLeft) << true;
        QTest::newRow("settings, the comma shifted")
            << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Less) << true;
        // Qt adds KeypadModifier to arrows from the keypad. It has to be ignored for this press to
        // count as paneLeft's Alt+Left.
        QTest::newRow("keypad arrow")
            << QKeyCombination(Qt::AltModifier | Qt::KeypadModifier, Qt::Key_Left) << true;
        QTest::newRow("find in the terminal") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << true;
        // Copy has a row in the table, yet the terminal keeps it: being in the table is not enough
        // to be a program chord.
        QTest::newRow("terminal copy") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_C) << false;
        QTest::newRow("interrupt") << QKeyCombination(Qt::CTRL | Qt::Key_C) << false;
        // An extra modifier makes it another chord: Ctrl+Shift+Q is quit, but not with Super held
        // as well.
        QTest::newRow("super too") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::META | Qt::Key_Q) << false;
    }
    void terminalsGiveUpTheProgramsChords() {
        QFETCH(QKeyCombination, pressed);
        // QTEST fetches the expected value from the "program" column itself, so only the press
        // needs a QFETCH.
        QTEST(KeyChords::isProgramChord(pressed), "program");
    }

    // noTwoCommandsShareAChordWhereBothCanHearIt rests on these answers: wherever overlap says
    // false, two commands may hold the same chord.
    void overlapKeepsOnlyFocusBoundContextsApart() {
        using C = ChordContext;
        // Only one of these places can have the focus at a time, so a key press reaches one of
        // them and not the other.
        QVERIFY(!KeyChords::overlap(C::terminal, C::commitText));
        QVERIFY(!KeyChords::overlap(C::commitText, C::noteText));
        // A context overlaps itself, so two terminal commands may not share a chord.
        QVERIFY(KeyChords::overlap(C::terminal, C::terminal));
        // A context that is not tied to the focus can hear a key while the terminal or a note's
        // text has it, so those pairs must not share chords.
        QVERIFY(KeyChords::overlap(C::terminal, C::review));
        QVERIFY(KeyChords::overlap(C::noteText, C::global));
        QVERIFY(KeyChords::overlap(C::window, C::review));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output has to be included after it;
// without that the meta-object would be missing when linking.
CORVASK_WIDGETS_TEST_MAIN(KeyChordsTest)
#include "test_key_chords.moc"
