#include "app/shell/clone_presenter.h"

#include "app/shell/clone_request.h"
#include "app/views/sheets/clone_sheet.h"
#include "app/views/sheets/sheet_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace corvask {

ClonePresenter::ClonePresenter(QWidget* welcome, std::function<FolderChooser*()> chooser)
    : QObject(welcome), m_welcome(welcome), m_chooser(std::move(chooser)) {
    connect(&CloneRequest::shared(), &CloneRequest::isShownChanged, this, &ClonePresenter::follow);
    follow();
}

ClonePresenter::~ClonePresenter() {
    if (m_dialog) m_dialog->disconnect(this);
}

QDialog* ClonePresenter::shown() const {
    return m_dialog;
}

bool ClonePresenter::isPlaced(const QWidget& window) {
    return window.windowHandle() && window.windowHandle()->isExposed();
}

void ClonePresenter::waitForPlace() {
    if (m_waiting) return;
    m_waiting = true;
    QWindow* handle = m_welcome->windowHandle();
    if (handle) handle->installEventFilter(this);
    // A window that never draws (minimised, on another desktop) does not keep the sheet away.
    QTimer::singleShot(placeWait, this, &ClonePresenter::placed);
}

void ClonePresenter::placed() {
    if (!m_waiting) return;
    m_waiting = false;
    if (QWindow* handle = m_welcome->windowHandle()) handle->removeEventFilter(this);
    // Later: the expose is still being handled.
    QMetaObject::invokeMethod(this, &ClonePresenter::follow, Qt::QueuedConnection);
}

bool ClonePresenter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && isPlaced(*m_welcome)) placed();
    return QObject::eventFilter(watched, event);
}

void ClonePresenter::follow() {
    const bool wanted = CloneRequest::shared().isShown();
    if (!wanted && m_dialog) {
        QDialog* old = m_dialog;
        m_dialog = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!wanted || m_dialog) return;
    // A welcome window shown a moment ago has no place yet: the window manager gives it one before it
    // is first drawn, and the sheet opens centred on that place, not on where the window was asked.
    if (m_welcome->isVisible() && !isPlaced(*m_welcome)) {
        waitForPlace();
        return;
    }
    FolderChooser* folders = m_chooser ? m_chooser() : nullptr;
    QDialog* dialog =
        sheetDialog(m_welcome, CloneSheet::width, QStringLiteral("cloneSheet"),
                    [folders](SheetDismiss dismiss) { return new CloneSheet(std::move(dismiss), folders); });
    dialog->setWindowModality(Qt::WindowModal);
    m_dialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_dialog != dialog) return;
        m_dialog = nullptr;
        dialog->deleteLater();
        CloneRequest::shared().setIsShown(false);
    });
    dialog->open();
}

} // namespace corvask
