#pragma once

#include "app/model/git_pool.h"
#include "app/model/history_model.h"
#include "support/temp_repo.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTest>

namespace corvask::testing {

template <typename T> T run(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// Lets every task the model started run to its end: each round finishes the pools' calls and resumes
// the tasks that awaited them.
inline void settle() {
    for (int round = 0; round < 100; ++round) {
        gitPool().waitForDone();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

template <typename Commits> inline QStringList hashes(const Commits& commits) {
    QStringList list;
    for (const Commit& commit : commits)
        list.append(commit.hash);
    return list;
}

// `count` empty commits on the branch, one minute apart from `clock`, each on the one before (the first on
// `from` when given); returns the stream for fast-import and moves the clock on.
inline QByteArray linearCommits(const QByteArray& ref, int count, qint64& clock,
                                const QByteArray& from = {}) {
    QByteArray stream;
    for (int i = 0; i < count; ++i) {
        clock += 60;
        const QByteArray when = QByteArray::number(clock) + " +0000\n";
        const QByteArray message = "commit " + QByteArray::number(i);
        stream += "commit " + ref + "\n";
        stream += "author A <a@x> " + when + "committer A <a@x> " + when;
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        if (i == 0 && !from.isEmpty()) stream += "from " + from + "\n";
        stream += "\n";
    }
    return stream;
}

inline void fastImport(const TempRepo& repo, const QByteArray& stream) {
    repo.git({QStringLiteral("fast-import"), QStringLiteral("--quiet")}, QString::fromUtf8(stream));
}

// A model pointed at the repository (not yet loaded).
inline QCoro::Task<> loadModel(HistoryModel& model, const TempRepo& repo,
                               std::optional<QString> base = std::nullopt) {
    return model.load(repo.repository(), repo.path(), std::move(base));
}

} // namespace corvask::testing
