#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace corvask {

class RepositoryModel;
class RepositoryState;

// What happens to a repository that its windows follow but its model does not announce: its
// sessions come, go or change state (the window hears it from the session store), and a pull ends
// wherever it was started. Main thread only.
class RepositoryEvents : public QObject {
    Q_OBJECT

  public:
    static RepositoryEvents& shared();

    // Runs the pull and announces how it ended, so a failure shows wherever the pull was started.
    static QCoro::Task<> runPull(QPointer<RepositoryModel> model);

  Q_SIGNALS:
    // The sessions of a model, or their agents' states, changed.
    void sessionsChanged(RepositoryState* model);
    // A pull ended: git's message when it failed, none when it worked.
    void pullEnded(RepositoryState* model, const std::optional<QString>& failure);
};

} // namespace corvask
