#pragma once

#include <QObject>

namespace corvask {

class RepositoryModel;

// Keeps the front repository on the model of the window it watches: set when the window becomes
// active (or already is), cleared when it stops being active while still naming that model.
class KeyWindowObserver : public QObject {
    Q_OBJECT

  public:
    KeyWindowObserver(QWidget* window, RepositoryModel* model);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool ownsActiveWindow() const;

    QWidget* window;
    RepositoryModel* model;
};

} // namespace corvask
