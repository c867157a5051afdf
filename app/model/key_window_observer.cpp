#include "app/model/key_window_observer.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"
#include "app/model/window_presentation.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace corvask {

namespace {

// Every observed window with its model.
QHash<const QWidget*, RepositoryModel*>& observed() {
    static QHash<const QWidget*, RepositoryModel*> windows;
    return windows;
}

// The model of the active window, or of the window that owns it (a sheet, a dialog, a panel);
// none when the active window is no repository's, or no window is active.
void updateFront() {
    RepositoryModel* model = nullptr;
    for (QWidget* w = QApplication::activeWindow(); w && !model; w = w->parentWidget())
        model = observed().value(w);
    FrontRepository::shared().setModel(model);
}

// Qt tells windows of a change of activation in an order of its own (the new window may hear of it
// before the old one), so the front is worked out once the change is complete.
void scheduleUpdate() {
    static bool scheduled = false;
    if (scheduled) return;
    scheduled = true;
    QTimer::singleShot(0, qApp, [] {
        scheduled = false;
        updateFront();
    });
}

} // namespace

KeyWindowObserver::KeyWindowObserver(QWidget* window, RepositoryModel* model)
    : QObject(window), window(window), model(model) {
    static const bool following = [] {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [] { scheduleUpdate(); });
        return true;
    }();
    Q_UNUSED(following);
    observed().insert(window, model);
    window->installEventFilter(this);
    WindowPresentation::of(*model)->setWindow(window);
    if (window->isActiveWindow()) FrontRepository::shared().setModel(model);
}

KeyWindowObserver::~KeyWindowObserver() {
    observed().remove(window);
    scheduleUpdate();
}

bool KeyWindowObserver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window &&
        (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate))
        scheduleUpdate();
    return QObject::eventFilter(watched, event);
}

} // namespace corvask
