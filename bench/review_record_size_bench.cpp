#ifdef CORVASK_BENCH_WIDGETS

#include "app/model/changes_state.h"
#include "app/model/review_state.h"
#include "bench/bench.h"
#include "bench/heartbeat.h"

#include "app/model/draft_note.h"
#include "app/model/repository_registry.h"
#include "app/model/review_operations.h"
#include "app/shell/corvask_app.h"
#include "app/shell/repository_window.h"
#include "app/ui/font.h"
#include "kit/review/review_store.h"
#include "support/registered_model.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace corvask::bench {
namespace {

constexpr double stallBudgetMs = 50;

// A repository whose one file has every line changed, so that every note lies on a line shown.
void changedFileRepository(const QString& repo, int lines) {
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("init"), QStringLiteral("-q")});
    auto write = [&](const char* version) {
        QFile file(repo + QStringLiteral("/a.txt"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot write a.txt");
        for (int i = 0; i < lines; ++i)
            file.write(QByteArray(version) + " line " + QByteArray::number(i) + "\n");
    };
    write("old");
    runQuietly(repo, {QStringLiteral("git"), QStringLiteral("add"), QStringLiteral("a.txt")});
    runQuietly(repo,
               {QStringLiteral("git"), QStringLiteral("-c"), QStringLiteral("user.name=bench"),
                QStringLiteral("-c"), QStringLiteral("user.email=bench@example.com"),
                QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("a")});
    write("new");
}

// Open notes on the file's lines, each body of the given length in words a note has.
ReviewRecord recordOf(const QString& repo, int notes, int bodyLength, int lines) {
    ReviewRecord record;
    const QString words = QStringLiteral("Please rename this value and explain why it is computed twice. ");
    QString body;
    body.reserve(bodyLength);
    while (body.size() < bodyLength)
        body += words;
    body.truncate(bodyLength);
    for (int i = 0; i < notes; ++i)
        record.notes.append(ReviewNote::make(repo, QStringLiteral("a.txt"), ReviewNote::Side::new_,
                                             i % lines + 1, QStringLiteral("new line %1").arg(i % lines),
                                             QString(), body + QString::number(i)));
    return record;
}

// Walks the window's accessible tree as a screen reader does, reading every name.
qsizetype readAloud(QAccessibleInterface* node, int depth = 0) {
    if (!node || depth > 12) return 0;
    qsizetype characters = node->text(QAccessible::Name).size();
    const int children = node->childCount();
    for (int i = 0; i < children; ++i)
        characters += readAloud(node->child(i), depth + 1);
    return characters;
}

void measure(CorvaskApp& app, const QString& shape, int notes, int bodyLength) {
    QTemporaryDir folder;
    const QString repo = folder.path();
    const int lines = 200;
    changedFileRepository(repo, lines);
    ReviewStore(repo).save(recordOf(repo, notes, bodyLength, lines));
    const qint64 size = QFileInfo(ReviewStore(repo).url()).size();
    const QString name =
        QStringLiteral("review-record-size (%1, %2 MB, ").arg(shape).arg(double(size) / 1e6, 0, 'f', 1);

    Heartbeat heartbeat;
    QElapsedTimer clock;
    heartbeat.start();
    clock.start();
    testing::RegisteredModel model = RepositoryRegistry::shared().model(repo);
    ReviewState::of(*model).setIsReviewing(true);
    auto* window = new RepositoryWindow(repo, model, &app);
    window->resize(1400, 900);
    window->show();
    runUntil([&] { return ChangesState::of(*model).hasLoaded() && !ChangesState::of(*model).isLoading(); },
             1000);
    const double opened = double(clock.nsecsElapsed()) / 1e6;
    report(name + QStringLiteral("open, longest stall)"), heartbeat.stopMs(), stallBudgetMs, 1,
           QStringLiteral("budget"));
    // Of a stall, the time the thread ran says what is ours on a machine busy with other work.
    std::printf("review-record-size: opened in %.0f ms; the thread ran %.0f ms of the longest stall\n",
                opened, heartbeat.longestRanMs());

    heartbeat.start();
    clock.start();
    ReviewState::of(*model).setDraftNote(DraftNote{QStringLiteral("a.txt"), ReviewNote::Side::new_, 1,
                                                   QStringLiteral("new line 0"), QString(),
                                                   QStringLiteral("One more note.")});
    ReviewOperations::of(*model).saveDraftNote();
    runUntil([&] { return !ReviewState::of(*model).isSavingRecord(); }, 300);
    const double saved = double(clock.nsecsElapsed()) / 1e6;
    report(name + QStringLiteral("add a note, longest stall)"), heartbeat.stopMs(), stallBudgetMs, 1,
           QStringLiteral("budget"));
    std::printf("review-record-size: the note was saved after %.0f ms; the thread ran %.0f ms of the longest "
                "stall\n",
                saved, heartbeat.longestRanMs());

    clock.start();
    const qsizetype read = readAloud(QAccessible::queryAccessibleInterface(window));
    report(name + QStringLiteral("read the window aloud)"), double(clock.nsecsElapsed()) / 1e6,
           stallBudgetMs * 10, 1, QStringLiteral("budget"));
    std::printf("review-record-size: %lld characters read aloud\n", static_cast<long long>(read));

    window->close();
    delete window;
    runUntil([] { return true; }, 100);
}

// Opens a review whose record holds many short notes or a few long ones, at growing sizes up to the
// largest record the store loads (32 MB), and measures the longest stall of the window, the save of
// one more note, and a screen reader's walk.
void reviewRecordSize(const Context& context) {
    const PrivateHome home;
    CorvaskApp app;
    // The fonts load as the launch loads them, before any window: the first shape alone would pay it.
    QFontDatabase::families();
    Font::fixedFamily();
    Font::warmUp();
    for (const int notes : {context.size(1'000, 20), context.size(10'000, 40), context.size(25'000, 60)})
        measure(app, QStringLiteral("%1 notes of 1 KB").arg(notes), notes, 1000);
    for (const int length :
         {context.size(100'000, 2'000), context.size(1'000'000, 4'000), context.size(3'000'000, 8'000)})
        measure(app, QStringLiteral("10 notes of %1 KB").arg(length / 1000), 10, length);
}

} // namespace

CORVASK_BENCHMARK("review-record-size", reviewRecordSize);

} // namespace corvask::bench

#endif
