#pragma once

#include "app/model/operation_status.h"
#include "app/model/repository_fixture.h"
#include "app/model/repository_model.h"
#include "app/sessions/store_session_access.h"

#include <QTest>
#include <memory>

namespace corvask::testing {

// The labels the model's operations showed, in the order they came.
class OperationLabels {
  public:
    explicit OperationLabels(RepositoryModel& model) {
        QObject::connect(&OperationStatus::of(model), &OperationStatus::operationChanged, &model,
                         [this, &model] {
                             if (OperationStatus::of(model).operation())
                                 shown.append(*OperationStatus::of(model).operation());
                         });
    }
    QStringList shown;
};

// The model over the repository's real session store, as the program makes it.
inline std::unique_ptr<RepositoryModel> makeModel(const QString& root, RecordingWatchers& watchers) {
    return std::make_unique<RepositoryModel>(QUrl::fromLocalFile(root), watchers.factory(),
                                             StoreSessionAccess::factory());
}

// A started model of the repository, with its files a.txt and b.txt committed and then both edited.
inline std::unique_ptr<RepositoryModel> startedWithEditsOfAAndB(TempRepo& repo, RecordingWatchers& watchers) {
    repo.commitFile(QStringLiteral("a.txt"), "a\n");
    repo.commitFile(QStringLiteral("b.txt"), "b\n");
    repo.write(QStringLiteral("a.txt"), "a2\n");
    repo.write(QStringLiteral("b.txt"), "b2\n");
    auto model = makeModel(repo.path(), watchers);
    run(model->start());
    return model;
}

} // namespace corvask::testing
