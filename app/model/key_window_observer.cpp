#include "app/model/key_window_observer.h"

#include "app/model/front_repository.h"
#include "app/model/repository_model.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace corvask {

KeyWindowObserver::KeyWindowObserver(QWidget* window, RepositoryModel* model)
    : QObject(window), window(window), model(model) {
    window->installEventFilter(this);
    model->setWindow(window);
    if (window->isActiveWindow()) FrontRepository::shared().setModel(model);
}

bool KeyWindowObserver::ownsActiveWindow() const {
    // The window's own sheets and dialogs keep its repository in front.
    for (QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}

bool KeyWindowObserver::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window) {
        FrontRepository& front = FrontRepository::shared();
        if (event->type() == QEvent::WindowActivate)
            front.setModel(model);
        else if (event->type() == QEvent::WindowDeactivate && front.model() == model && !ownsActiveWindow())
            front.setModel(nullptr);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace corvask
