/*
 * Checks that several instances of the program can write one repository's notes and tabs without
 * losing or reviving any. The test binary starts itself as two writer processes, which print a
 * line after each change has reached its file, and kills them in turn. What those lines promised
 * is then compared with what the files hold. A second test puts two models into one process and
 * follows how one takes in the other's notes, on saving and on refreshing.
 */
#include "app/model/operation_status.h"
#include "app/model/preferences.h"
#include "app/model/repository_model.h"
#include "app/model/review_state.h"
#include "app/sessions/session_store.h"
#include "kit/review/review_store.h"
#include "kit/sessions/pane_tree.h"
#include "kit/sessions/saved_session.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <memory>

using namespace corvask;
using namespace corvask::testing;

namespace {

// Saves and waits until the file holds it; false when the save failed.
bool awaitSaved(RepositoryModel& model) {
    // The loop is entered only while a save is running: with none under way, recordSaved would not
    // come and exec() would not return.
    if (ReviewState::of(model).isSavingRecord()) {
        QEventLoop loop;
        QObject::connect(&ReviewState::of(model), &ReviewState::recordSaved, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !OperationStatus::of(model).errorMessage();
}

// Waits until the settings file holds every value set.
void awaitWritten() {
    Preferences& preferences = Preferences::shared();
    // WaitForMoreEvents sleeps until something happens, so the wait does not spin.
    while (!preferences.isSettled())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The flush matters because stdout is a pipe here and would be buffered: a line still in the
// buffer is lost with SIGKILL, and the parent would not know of a change already in the file. The
// id is printed with QUuid::toString(), the same form the parent compares with.
void say(const char* what, const QUuid& id) {
    std::printf("%s %s\n", what, qPrintable(id.toString()));
    std::fflush(stdout);
}

// One instance of the program as far as its notes and tabs go: adds a note and a tab, deletes every
// third note and closes every third tab, for ever, and says each once its file has it ("added <id>",
// "deleted <id>", "opened <id>", "closed <id>").
int writeNotes(const QString& repository, const QString& name) {
    Preferences& preferences = Preferences::shared();
    // Tabs are opened only once the settings are loaded, so that they add to what earlier writers
    // left there.
    while (!preferences.isLoaded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    RepositoryModel model(QUrl::fromLocalFile(repository), {}, {});
    SessionStore tabs(repository);
    // Without failed saves, laps 1 and 2 print "opened" and "added" each. Lap 3 prints six lines:
    // "opened", "closing", "closed", "added", "deleting", "deleted". The loop has no end; the
    // parent's kill stops it.
    for (qint64 number = 1;; ++number) {
        const std::shared_ptr<TerminalSession> opened = tabs.open(SessionKind::shell, repository, false);
        awaitWritten();
        say("opened", opened->id());
        if (number % 3 == 0) {
            // Said before the tab is closed, so the parent knows that a kill from here until
            // "closed" leaves the outcome open.
            say("closing", opened->id());
            tabs.close(opened);
            awaitWritten();
            say("closed", opened->id());
        }
        ReviewState::of(model).setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, number,
                                                      QStringLiteral("a"), QString(),
                                                      name + QLatin1Char('-') + QString::number(number)});
        model.saveDraftNote();
        // Taken before the save is awaited. The save may bring in another instance's notes behind
        // this one, and constLast() would then name a note that is not ours.
        const ReviewNote added = ReviewState::of(model).record().notes.constLast();
        // After a failed save nothing is printed, so the parent expects nothing of this note.
        if (!awaitSaved(model)) continue;
        say("added", added.id);
        if (number % 3 != 0) continue;
        say("deleting", added.id);
        model.deleteNotes({added});
        if (!awaitSaved(model)) continue;
        say("deleted", added.id);
    }
}

// A writer run as a process of its own, and the complete lines it wrote.
struct Writer {
    // Null while no writer runs. The sets and the line count below outlive the process and go on
    // growing over restarts, since the files must hold what all of the runs announced.
    std::unique_ptr<QProcess> process;
    // Output after the last newline, kept until the rest of its line arrives.
    QByteArray unread;
    QSet<QString> added;
    QSet<QString> deleted;
    QSet<QString> opened;
    QSet<QString> closed;
    // Ids whose deletion or closing was announced as beginning. An id stays here after it is done,
    // so it is in doubt only while missing from deleted or closed.
    QSet<QString> doubtful;
    int lines = 0;

    void start(const QString& repository, const QString& name) {
        process = std::make_unique<QProcess>();
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments({QStringLiteral("--write-notes"), repository, name});
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The lambda holds this Writer's address, so a Writer must not move while its process
        // lives. With the process as context, the connection ends when the process is destroyed.
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                         [this] { take(); });
        // A killed writer can leave half a line behind, which must not be joined to the first line
        // of the next one.
        unread.clear();
        process->start();
        QVERIFY(process->waitForStarted());
    }

    void take() {
        unread += process->readAllStandardOutput();
        qsizetype end = 0;
        // Only whole lines are taken. From "added {x}\ndele" the first part is recorded and "dele"
        // stays in unread. The numbers given to mid() are the lengths of the prefixes with their
        // space.
        while ((end = unread.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(unread.left(end));
            unread.remove(0, end + 1);
            ++lines;
            if (line.startsWith(QLatin1String("added "))) added.insert(line.mid(6));
            if (line.startsWith(QLatin1String("deleted "))) deleted.insert(line.mid(8));
            if (line.startsWith(QLatin1String("opened "))) opened.insert(line.mid(7));
            if (line.startsWith(QLatin1String("closed "))) closed.insert(line.mid(7));
            // Killed between these and what they announce, either state is right.
            if (line.startsWith(QLatin1String("deleting "))) doubtful.insert(line.mid(9));
            if (line.startsWith(QLatin1String("closing "))) doubtful.insert(line.mid(8));
        }
    }

    void kill() {
        if (!process) return;
        process->kill(); // SIGKILL: no save at the end, no lock let go but by the kernel
        process->waitForFinished();
        // Lines printed just before the kill may still be waiting in the pipe. They are read
        // before the process object goes, or changes that reached the file would go unchecked.
        take();
        process.reset();
    }
};

} // namespace

class ReviewRecordInstancesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void twoInstancesKilledInTurnKeepEveryNoteAndTabAndEveryDeletion() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        Writer writers[2];
        for (int round = 0; round < 8; ++round) {
            for (int index = 0; index < 2; ++index) {
                // Round 0 starts both. Later rounds start only the one killed in the round before,
                // while the other has kept writing.
                if (writers[index].process) continue;
                writers[index].start(repo.path(), QStringLiteral("w%1r%2").arg(index).arg(round));
                // QVERIFY inside start() returns from start() alone, so the failure has to be
                // picked up here.
                if (QTest::currentTestFailed()) return;
            }
            // lines counts over all runs, so progress is measured from here. Six new lines take a
            // fresh writer to "closing" in its third lap, which brings the kill close to deletions
            // and closings too.
            const int before[2] = {writers[0].lines, writers[1].lines};
            // Both write at once for a while before one is killed in the middle of whatever it does.
            QTRY_VERIFY_WITH_TIMEOUT(writers[0].lines >= before[0] + 6 && writers[1].lines >= before[1] + 6,
                                     120000);
            // Even rounds kill writer 0, odd rounds writer 1. After round 7 writer 1 is already
            // gone, and the second call after the loop returns at once.
            writers[round % 2].kill();
        }
        writers[0].kill();
        writers[1].kill();

        QSet<QString> kept;
        for (const ReviewNote& note : ReviewStore(repo.path()).load().notes)
            kept.insert(note.id.toString());
        int checked = 0;
        for (const Writer& writer : writers) {
            for (const QString& id : writer.added) {
                // Skips a deletion that was begun but not confirmed. A confirmed one is in both
                // sets and goes on to be checked.
                if (writer.doubtful.contains(id) && !writer.deleted.contains(id)) continue;
                if (writer.deleted.contains(id)) {
                    QVERIFY2(!kept.contains(id), qPrintable(QStringLiteral("deleted note back: ") + id));
                } else {
                    QVERIFY2(kept.contains(id), qPrintable(QStringLiteral("note lost: ") + id));
                }
                ++checked;
            }
        }
        // At least 12 notes must have been compared; otherwise the loop could pass by having had
        // next to nothing to check.
        QVERIFY(checked >= 8 * 6 / 4);

        // The tabs, as the next launch reads them.
        Preferences reread(Preferences::standardFileName());
        // A separate Preferences object reads the file itself; the parent's shared one could not
        // vouch for what the writers left on disk.
        QVERIFY(QTest::qWaitFor([&] { return reread.isLoaded(); }, 20000));
        QList<QUuid> sessions;
        for (const SavedSession& record :
             SavedSession::decodeList(reread.savedSessions(repo.path())).value_or(QList<SavedSession>()))
            sessions.append(record.id);
        QSet<QString> restored;
        QList<PaneTree<QUuid>> layout;
        for (const QJsonValue& tree : QJsonDocument::fromJson(reread.sessionLayout(repo.path())).array())
            layout.append(PaneTree<QUuid>::fromJson(tree));
        // A tab counts as restored only if its id appears in a reconciled tree, so both the saved
        // sessions and the saved layout enter into the result.
        for (const PaneTree<QUuid>& tree : PaneTree<QUuid>::reconciled(layout, sessions))
            for (const QUuid& id : tree.ids())
                restored.insert(id.toString());
        checked = 0;
        for (const Writer& writer : writers) {
            for (const QString& id : writer.opened) {
                if (writer.doubtful.contains(id) && !writer.closed.contains(id)) continue;
                // One comparison covers both directions: an opened tab must be in restored, and a
                // closed one must not be.
                const bool kept = !writer.closed.contains(id);
                QVERIFY2(
                    restored.contains(id) == kept,
                    qPrintable((kept ? QStringLiteral("tab lost: ") : QStringLiteral("closed tab back: ")) +
                               id));
                ++checked;
            }
        }
        QVERIFY(checked >= 8 * 6 / 4);
    }

    void anotherInstancesChangesShowAtTheNextRefresh() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        RecordingWatchers watchers;
        const auto open = [&] {
            return std::make_unique<RepositoryModel>(QUrl::fromLocalFile(repo.path()), watchers.factory(),
                                                     SessionAccessFactory());
        };
        const auto add = [&](RepositoryModel& model, const QString& body) {
            ReviewState::of(model).setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                                          QStringLiteral("a"), QString(), body});
            model.saveDraftNote();
            QVERIFY(awaitSaved(model));
        };
        auto first = open();
        auto second = open();
        // Both models start before there is a note, so the second knows nothing of "first" until
        // its own save or refresh reads the file.
        run(first->start());
        run(second->start());
        add(*first, QStringLiteral("first"));
        // Views follow a note's change only when it is one of this instance's; what another wrote is
        // told as a change of the whole record, which they read again.
        QList<bool> followable;
        // Declared after followable and so destroyed before it, which cuts the connection while
        // the list it writes to still exists.
        QObject listener;
        connect(&ReviewState::of(*second), &ReviewState::recordChanged, &listener,
                [&] { followable.append(ReviewState::of(*second).noteChange().has_value()); });
        // A save takes in what the file gained meanwhile.
        add(*second, QStringLiteral("second"));
        QCOMPARE(bodies(ReviewState::of(*second).record().notes),
                 QStringList({QStringLiteral("second"), QStringLiteral("first")}));
        // The first signal is the second model's own note, which views can follow; the next is
        // "first" coming in with the save, told as a whole new record.
        QCOMPARE(followable, QList<bool>({true, false}));

        add(*first, QStringLiteral("first again"));
        // The first note in this model's list is "first". Removing it leaves "first again",
        // followed by "second", which came in from the file.
        first->deleteNotes({ReviewState::of(*first).record().notes.constFirst()});
        QVERIFY(awaitSaved(*first));
        QCOMPARE(bodies(ReviewState::of(*first).record().notes),
                 QStringList({QStringLiteral("first again"), QStringLiteral("second")}));
        QSignalSpy told(&ReviewState::of(*second), &ReviewState::recordChanged);
        run(second->refresh());
        QCOMPARE(bodies(ReviewState::of(*second).record().notes),
                 QStringList({QStringLiteral("first again"), QStringLiteral("second")}));
        // The other instance added one note and deleted another, yet the refresh tells of both in
        // a single signal.
        QCOMPARE(told.count(), 1);
        QCOMPARE(followable, QList<bool>({true, false, false}));
        // Nothing new on disk: the next refresh leaves the record alone.
        run(second->refresh());
        QCOMPARE(told.count(), 1);
        settle(*first);
        settle(*second);
    }
};

// A main of its own lets one binary play both parts. The writer branch needs exactly the flag, a
// repository and a name, and returns before isolate(). Parent and writers must arrive at the same
// settings file, because the parent reads the tabs back from there.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--write-notes") == 0)
        return writeNotes(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    corvask::testing::isolate();
    ReviewRecordInstancesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_review_record_instances.moc"
