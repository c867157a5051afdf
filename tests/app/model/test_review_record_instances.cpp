#include "app/model/repository_model.h"
#include "kit/review/review_store.h"
#include "model_fixture.h"
#include "support/isolation.h"
#include "support/temp_repo.h"

#include <QEventLoop>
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
    if (model.isSavingRecord()) {
        QEventLoop loop;
        QObject::connect(&model, &RepositoryState::recordSaved, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !model.errorMessage();
}

// One instance of the program as far as its notes go: adds a note, then deletes every third, for
// ever, and says each one once the file has it ("added <id>", "deleted <id>").
int writeNotes(const QString& repository, const QString& name) {
    RepositoryModel model(QUrl::fromLocalFile(repository), {}, {});
    for (qint64 number = 1;; ++number) {
        model.setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, number,
                                     QStringLiteral("a"), QString(),
                                     name + QLatin1Char('-') + QString::number(number)});
        model.saveDraftNote();
        const ReviewNote added = model.record().notes.constLast();
        if (!awaitSaved(model)) continue;
        std::printf("added %s\n", qPrintable(added.id.toString()));
        std::fflush(stdout);
        if (number % 3 != 0) continue;
        model.deleteNotes({added});
        if (!awaitSaved(model)) continue;
        std::printf("deleted %s\n", qPrintable(added.id.toString()));
        std::fflush(stdout);
    }
}

// A writer run as a process of its own, and the complete lines it wrote.
struct Writer {
    std::unique_ptr<QProcess> process;
    QByteArray unread;
    QSet<QString> added;
    QSet<QString> deleted;
    int lines = 0;

    void start(const QString& repository, const QString& name) {
        process = std::make_unique<QProcess>();
        process->setProgram(QCoreApplication::applicationFilePath());
        process->setArguments({QStringLiteral("--write-notes"), repository, name});
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process.get(), &QProcess::readyReadStandardOutput, process.get(),
                         [this] { take(); });
        unread.clear();
        process->start();
        QVERIFY(process->waitForStarted());
    }

    void take() {
        unread += process->readAllStandardOutput();
        qsizetype end = 0;
        while ((end = unread.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(unread.left(end));
            unread.remove(0, end + 1);
            ++lines;
            if (line.startsWith(QLatin1String("added "))) added.insert(line.mid(6));
            if (line.startsWith(QLatin1String("deleted "))) deleted.insert(line.mid(8));
        }
    }

    void kill() {
        if (!process) return;
        process->kill(); // SIGKILL: no save at the end, no lock let go but by the kernel
        process->waitForFinished();
        take();
        process.reset();
    }
};

} // namespace

class ReviewRecordInstancesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void twoInstancesKilledInTurnKeepEveryNoteAndEveryDeletion() {
        TempRepo repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        Writer writers[2];
        for (int round = 0; round < 8; ++round) {
            for (int index = 0; index < 2; ++index) {
                if (writers[index].process) continue;
                writers[index].start(repo.path(), QStringLiteral("w%1r%2").arg(index).arg(round));
                if (QTest::currentTestFailed()) return;
            }
            const int before[2] = {writers[0].lines, writers[1].lines};
            // Both write at once for a while before one is killed in the middle of whatever it does.
            QTRY_VERIFY_WITH_TIMEOUT(writers[0].lines >= before[0] + 6 && writers[1].lines >= before[1] + 6,
                                     120000);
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
                if (writer.deleted.contains(id)) {
                    QVERIFY2(!kept.contains(id), qPrintable(QStringLiteral("deleted note back: ") + id));
                } else {
                    QVERIFY2(kept.contains(id), qPrintable(QStringLiteral("note lost: ") + id));
                }
                ++checked;
            }
        }
        QVERIFY(checked >= 8 * 6 / 2);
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
            model.setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                         QStringLiteral("a"), QString(), body});
            model.saveDraftNote();
            QVERIFY(awaitSaved(model));
        };
        auto first = open();
        auto second = open();
        run(first->start());
        run(second->start());
        add(*first, QStringLiteral("first"));
        // A save takes in what the file gained meanwhile.
        add(*second, QStringLiteral("second"));
        QCOMPARE(bodies(second->record().notes),
                 QStringList({QStringLiteral("second"), QStringLiteral("first")}));

        add(*first, QStringLiteral("first again"));
        first->deleteNotes({first->record().notes.constFirst()});
        QVERIFY(awaitSaved(*first));
        QCOMPARE(bodies(first->record().notes),
                 QStringList({QStringLiteral("first again"), QStringLiteral("second")}));
        QSignalSpy told(second.get(), &RepositoryState::recordChanged);
        run(second->refresh());
        QCOMPARE(bodies(second->record().notes),
                 QStringList({QStringLiteral("first again"), QStringLiteral("second")}));
        QCOMPARE(told.count(), 1);
        // Nothing new on disk: the next refresh leaves the record alone.
        run(second->refresh());
        QCOMPARE(told.count(), 1);
        settle(*first);
        settle(*second);
    }
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--write-notes") == 0)
        return writeNotes(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    corvask::testing::isolate();
    ReviewRecordInstancesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_review_record_instances.moc"
