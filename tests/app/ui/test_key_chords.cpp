#include "app/ui/key_chords.h"

#include "support/widgets_test_main.h"

#include <QSet>
#include <QTest>

using namespace corvask;

namespace {

QString name(const KeyChord& chord) {
    return QStringLiteral("action %1 (").arg(int(chord.id)) + chord.keys.toString() + QLatin1Char(')');
}

} // namespace

class KeyChordsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyIdHasOneRowAndOneChord() {
        const QList<KeyChord>& all = KeyChords::all();
        QCOMPARE(all.size(), static_cast<int>(ActionId::quit) + 1);
        for (int i = 0; i < all.size(); ++i) {
            const auto id = static_cast<ActionId>(i);
            QCOMPARE(KeyChords::chord(id).id, id);
            QCOMPARE(all[i].keys.count(), 1);
            QVERIFY(KeyChords::has(id));
            QVERIFY2(!KeyChords::text(id).isEmpty(), qPrintable(name(all[i])));
        }
        QVERIFY(!KeyChords::has(static_cast<ActionId>(all.size())));
    }

    void noTwoCommandsShareAChordWhereBothCanHearIt() {
        const QList<KeyChord>& all = KeyChords::all();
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
        QVERIFY(KeyChords::isProgramChord(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        QCOMPARE(KeyChords::allKeys(ActionId::commandPalette).size(), 2);
        QCOMPARE(KeyChords::text(ActionId::commandPalette), QStringLiteral("Ctrl+Alt+Shift+P"));
    }

    // Plain Ctrl with a letter belongs to the shells and agents in the terminal.
    void noBareControlLetter() {
        for (const KeyChord& chord : KeyChords::all()) {
            const QKeyCombination combination = chord.keys[0];
            const bool letter = combination.key() >= Qt::Key_A && combination.key() <= Qt::Key_Z;
            QVERIFY2(!(letter && combination.keyboardModifiers() == Qt::ControlModifier),
                     qPrintable(name(chord)));
        }
    }

    void noChordTheDesktopKeeps() {
        const auto ca = Qt::CTRL | Qt::ALT;
        const auto cas = Qt::CTRL | Qt::ALT | Qt::SHIFT;
        QSet<QKeySequence> kept = {QKeySequence(ca | Qt::Key_T),      QKeySequence(cas | Qt::Key_R),
                                   QKeySequence(ca | Qt::Key_Delete), QKeySequence(ca | Qt::Key_L),
                                   QKeySequence(ca | Qt::Key_D),      QKeySequence(ca | Qt::Key_Escape),
                                   QKeySequence(ca | Qt::Key_Tab)};
        for (const Qt::Key arrow : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            kept.insert(QKeySequence(ca | arrow));
            kept.insert(QKeySequence(cas | arrow));
        }
        for (const KeyChord& chord : KeyChords::all())
            QVERIFY2(!kept.contains(chord.keys), qPrintable(name(chord)));
    }

    // The chords already settled for this desktop, as the user reads them.
    void settledChordsReadAsTheDesktopWritesThem() {
        const QList<std::pair<ActionId, QString>> cases = {
            {ActionId::newSession, QStringLiteral("Ctrl+Shift+T")},
            {ActionId::closeSession, QStringLiteral("Ctrl+Shift+W")},
            {ActionId::tab1, QStringLiteral("Alt+1")},
            {ActionId::lastTab, QStringLiteral("Alt+9")},
            {ActionId::nextPane, QStringLiteral("Ctrl+Shift+]")},
            {ActionId::previousTab, QStringLiteral("Ctrl+Alt+Shift+[")},
            {ActionId::paneLeft, QStringLiteral("Alt+Shift+Left")},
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
        QTest::addColumn<QKeyCombination>("pressed");
        QTest::addColumn<bool>("program");
        QTest::newRow("quit") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Q) << true;
        QTest::newRow("shifted bracket")
            << QKeyCombination(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_BraceLeft) << true;
        QTest::newRow("settings, the comma shifted")
            << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_Less) << true;
        QTest::newRow("keypad arrow")
            << QKeyCombination(Qt::AltModifier | Qt::ShiftModifier | Qt::KeypadModifier, Qt::Key_Left)
            << true;
        QTest::newRow("find in the terminal") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_F) << true;
        QTest::newRow("terminal copy") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::Key_C) << false;
        QTest::newRow("interrupt") << QKeyCombination(Qt::CTRL | Qt::Key_C) << false;
        QTest::newRow("super too") << QKeyCombination(Qt::CTRL | Qt::SHIFT | Qt::META | Qt::Key_Q) << false;
    }
    void terminalsGiveUpTheProgramsChords() {
        QFETCH(QKeyCombination, pressed);
        QTEST(KeyChords::isProgramChord(pressed), "program");
    }

    void overlapKeepsOnlyFocusBoundContextsApart() {
        using C = ChordContext;
        QVERIFY(!KeyChords::overlap(C::terminal, C::commitText));
        QVERIFY(!KeyChords::overlap(C::commitText, C::noteText));
        QVERIFY(KeyChords::overlap(C::terminal, C::terminal));
        QVERIFY(KeyChords::overlap(C::terminal, C::review));
        QVERIFY(KeyChords::overlap(C::noteText, C::global));
        QVERIFY(KeyChords::overlap(C::window, C::review));
    }
};

CORVASK_WIDGETS_TEST_MAIN(KeyChordsTest)
#include "test_key_chords.moc"
