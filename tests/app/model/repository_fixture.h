#pragma once

#include "app/model/git_pool.h"
#include "app/model/network_pool.h"
#include "app/model/watcher_factory.h"
#include "app/sessions/store_session_access.h"
#include "kit/git/file_changes.h"
#include "kit/history/commit.h"
#include "kit/history/log_scope.h"
#include "kit/review/review_note.h"
#include "support/model_reads.h"
#include "support/temp_repo.h"
#include "support/view_model.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

// What the tests of the model's readers need beside a model: the recording watchers, repositories
// with linked worktrees, and the few reads that every such test makes. The model's own tests add
// model_fixture.h.
namespace corvask::testing {

// Stands in for the file watcher: records each watcher made and keeps its handler, so a test can
// fire it.
class RecordingWatchers {
  public:
    struct Made {
        QStringList paths;
        double latency = 0;
        std::function<void()> handler;
    };

    QList<Made> made;
    int alive = 0;

    WatcherFactory factory() {
        return [this](const QStringList& paths, double latency, std::function<void()> handler) {
            made.append({paths, latency, handler});
            return owningWatcher(std::make_unique<Live>(&alive));
        };
    }

  private:
    struct Live {
        explicit Live(int* alive) : alive(alive) { ++*alive; }
        ~Live() { --*alive; }
        int* alive;
    };
};

// A repository with one commit on main and a linked worktree on the branch "feature", in a folder of
// its own beside the repository.
struct Linked {
    TempRepo repo;
    QTemporaryDir folder;
    QString linked;

    Linked() {
        repo.commitFile(QStringLiteral("a.txt"), "a\n");
        linked = beside(QStringLiteral("feature"));
        addWorktree(linked, QStringLiteral("feature"));
    }

    // A path in the folder beside the repository.
    QString beside(const QString& name) const {
        return QFileInfo(folder.path()).canonicalFilePath() + QLatin1Char('/') + name;
    }

    void addWorktree(const QString& path, const QString& branch) const {
        repo.git({QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("--quiet"),
                  QStringLiteral("-b"), branch, path});
    }
};

// The commit that the revision names.
inline Commit commitAt(const TempRepo& repo, const QString& revision) {
    return repo.repository().log(LogScope::ref(revision), std::nullopt, 1, 0).first();
}

// A model over the repository's real session store, as the program makes it, that gives only its state.
inline ViewModel makeViewModel(const QString& root, RecordingWatchers& watchers) {
    return ViewModel(root, watchers.factory(), StoreSessionAccess::factory());
}

// Runs a task to its end on a nested event loop.
template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Lets every started refresh and pool call finish, so the model can go.
inline void settle(const RepositoryState& model) {
    QTRY_VERIFY_WITH_TIMEOUT(!testing::isRefreshing(model), 120000);
    gitPool().waitForDone();
    networkPool().waitForDone();
    QCoreApplication::processEvents();
}

// A note on line 1 of the file, with the body and the status.
inline ReviewNote testNote(const QString& worktree, const QString& path, const QString& body,
                           ReviewNote::Status status = ReviewNote::Status::open) {
    ReviewNote made =
        ReviewNote::make(worktree, path, ReviewNote::Side::new_, 1, QStringLiteral("x"), {}, body);
    made.status = status;
    return made;
}

inline QStringList bodies(const QList<ReviewNote>& notes) {
    QStringList list;
    for (const ReviewNote& note : notes)
        list.append(note.body);
    return list;
}

inline QStringList paths(const QList<FileChanges>& changes) {
    QStringList list;
    for (const FileChanges& file : changes)
        list.append(file.path());
    return list;
}

} // namespace corvask::testing
