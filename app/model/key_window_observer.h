#pragma once

#include <QObject>
#include <QPointer>

namespace corvask {

class RepositoryModel;

// Keeps the front repository on the model of the active repository window: set when the window
// (or a dialog it owns) becomes active, cleared when a window of no repository does, or none is.
class KeyWindowObserver : public QObject {
    Q_OBJECT

  public:
    KeyWindowObserver(QWidget* window, RepositoryModel* model);
    ~KeyWindowObserver() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window;
    QPointer<RepositoryModel> model;
};

} // namespace corvask
