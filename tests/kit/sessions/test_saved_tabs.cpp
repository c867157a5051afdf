/*
 * Checks how saved sessions and tab layouts are joined when the file on disk also holds changes
 * from another instance. Sessions are joined three ways, from this instance's list, the list both
 * started from, and the encoded list on disk. Layouts are joined from this instance's tabs, the
 * ids it accounts for, and the encoded tabs on disk.
 */
#include "kit/sessions/saved_tabs.h"
#include "support/isolation.h"

#include <QJsonDocument>
#include <QTest>

using namespace corvask;

namespace {

// Each call makes a fresh id, so two calls never give the same session even under one name. A
// changed version of a session has to be a copy of the first record.
SavedSession shell(const char* name) {
    return SavedSession{QUuid::createUuid(),
                        SessionKind::shell,
                        std::nullopt,
                        std::nullopt,
                        QString::fromUtf8(name),
                        std::nullopt,
                        {}};
}

// A list that does not decode gives no names, and a record without a name still takes a place as
// an empty string, so a surplus record shows up in the comparison.
QStringList names(const QByteArray& encoded) {
    QStringList list;
    for (const SavedSession& record : SavedSession::decodeList(encoded).value_or(QList<SavedSession>()))
        list.append(record.name.value_or(QString()));
    return list;
}

} // namespace

class SavedTabsTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void sessionsJoinByIdWithClosingKeptAsSuch() {
        const SavedSession kept = shell("kept"), closedHere = shell("closed here"),
                           closedThere = shell("closed there"), renamed = shell("renamed there");
        // A session in the base that either side lacks was closed there and stays closed. One
        // missing from the base is new and is kept from whichever side has it.
        const QList<SavedSession> base{kept, closedHere, closedThere, renamed};
        // The copy keeps its id, so the join sees a changed session. This side still has the
        // base's name, so the name from disk wins.
        SavedSession renamedThere = renamed;
        renamedThere.name = QStringLiteral("renamed there, now");
        const QList<SavedSession> mine{kept, closedThere, renamed, shell("new here")};
        const QList<SavedSession> theirs{kept, closedHere, renamedThere, shell("new there")};
        QCOMPARE(names(SavedTabs::joinSessions(mine, base, SavedSession::encodeList(theirs))),
                 (QStringList{QStringLiteral("kept"), QStringLiteral("renamed there, now"),
                              QStringLiteral("new here"), QStringLiteral("new there")}));
        // A file's list that does not decode adds nothing.
        QCOMPARE(names(SavedTabs::joinSessions(mine, base, "not json")),
                 (QStringList{QStringLiteral("kept"), QStringLiteral("closed there"),
                              QStringLiteral("renamed there"), QStringLiteral("new here")}));
    }

    void layoutKeepsThisInstancesTabsThenTheOthers() {
        const QUuid mineA = QUuid::createUuid(), mineB = QUuid::createUuid(), closed = QUuid::createUuid(),
                    theirs = QUuid::createUuid();
        const QList<PaneTree<QUuid>> mine{PaneTree<QUuid>::pane(mineA), PaneTree<QUuid>::pane(mineB)};
        QJsonArray onDisk{PaneTree<QUuid>::pane(mineA).toJson(),
                          PaneTree<QUuid>::split(PaneAxis::horizontal, {PaneTree<QUuid>::pane(closed),
                                                                        PaneTree<QUuid>::pane(theirs)})
                              .toJson()};
        // The id "closed" is accounted for here but sits in none of this instance's tabs, so it is
        // taken out of the split on disk. mineA is not repeated, and the three tabs are mineA,
        // mineB and what remains of the split, theirs.
        const auto joined = SavedTabs::decodeLayout(SavedTabs::joinLayout(
            mine, {mineA, mineB, closed}, QJsonDocument(onDisk).toJson(QJsonDocument::Compact)));
        QVERIFY(joined);
        QCOMPARE(joined->size(), 3);
        QCOMPARE(joined->at(2).ids(), QList<QUuid>{theirs});
    }
};

CORVASK_TEST_MAIN(SavedTabsTest)

#include "test_saved_tabs.moc"
