#pragma once

#include "app/model/history_fixture.h"
#include "app/model/history_model.h"
#include "app/ui/tokens.h"
#include "support/view_model.h"

#include <QDir>
#include <QUrl>
#include <QWidget>
#include <memory>

namespace corvask::testing {

// A repository model over the temporary repository, with its history loaded and no file watching.
struct DetailModel {
    ViewModel model;
    HistoryModel* history = nullptr;

    explicit DetailModel(const TempRepo& repo, std::optional<QString> base = std::nullopt) {
        model = ViewModel(repo.path(), [](const QStringList&, double, std::function<void()>) {
            return owningWatcher(std::make_unique<int>(0));
        });
        history = HistoryModel::of(*model);
        run(loadModel(*history, repo, std::move(base)));
        settle();
    }
};

inline Commit commitOf(const HistoryModel& history, const QString& hash) {
    for (const Commit& commit : history.commits())
        if (commit.hash == hash) return commit;
    qFatal("commit %s is not listed", qPrintable(hash));
}

// Saves a grab of the widget for a person to look at.
inline bool saveGrab(QWidget& widget, const QString& name) {
    const QString folder = QDir::tempPath() + QStringLiteral("/corvask-grabs");
    QDir().mkpath(folder);
    return widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace corvask::testing
