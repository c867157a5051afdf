#include "app/shell/clone_presenter.h"

#include "app/shell/clone_request.h"
#include "app/views/sheets/clone_sheet.h"
#include "app/views/sheets/sheet_dialog.h"

#include <QDialog>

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
