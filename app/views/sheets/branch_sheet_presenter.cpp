/*
 * Keeps at most one dialog in step with the history model's sheet. A model change leads to follow,
 * which drops a dialog whose id no longer matches and opens one for the wanted sheet; a dialog
 * that finishes by itself leads to dismissed, which clears the sheet in the model.
 */
#include "app/views/sheets/branch_sheet_presenter.h"

#include "app/model/history_model.h"
#include "app/ui/dialog_window.h"
#include "app/views/sheets/branch_sheet_view.h"

#include <QDialog>
#include <QVBoxLayout>

namespace corvask {

BranchSheetPresenter::BranchSheetPresenter(RepositoryState& model, HistoryModel& history, QWidget* pane)
    : QObject(pane), m_model(model), m_history(history), m_pane(pane) {
    connect(&history, &HistoryModel::sheetChanged, this, &BranchSheetPresenter::follow);
    follow();
}

BranchSheetPresenter::~BranchSheetPresenter() {
    // The dialog is the pane's child and may outlive this object, so it must no longer report
    // here.
    if (m_dialog) m_dialog->disconnect(this);
}

BranchSheetView* BranchSheetPresenter::view() const {
    return m_dialog ? m_dialog->findChild<BranchSheetView*>() : nullptr;
}

void BranchSheetPresenter::follow() {
    const std::optional<BranchSheet>& wanted = m_history.sheet();
    if (m_dialog && (!wanted || wanted->id() != m_id)) {
        // Another sheet was asked for: the old one goes without setting anything back.
        QDialog* old = m_dialog;
        m_dialog = nullptr;
        // Cut before close(), whose finished signal would otherwise reach dismissed.
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!wanted || m_dialog) return;

    auto* dialog = new QDialog(m_pane);
    dialog->setObjectName(QStringLiteral("branchSheet"));
    DialogWindow::prepare(*dialog);
    const QPointer<QDialog> guard = dialog;
    auto* view = new BranchSheetView(m_model, m_history, *wanted, [guard] {
        if (guard) guard->reject();
    });
    if (!view->content()) {
        // The view has no parent yet, so deleting the dialog alone would leak it.
        delete view;
        delete dialog;
        return;
    }
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(view);
    m_dialog = dialog;
    m_id = wanted->id();
    connect(dialog, &QDialog::finished, this, [this, dialog] { dismissed(dialog); });
    dialog->open();
}

void BranchSheetPresenter::dismissed(QDialog* dialog) {
    if (m_dialog != dialog) return;
    m_dialog = nullptr;
    // Deferred, because the dialog is still emitting its finished signal.
    dialog->deleteLater();
    // Comes last, so that a follow set off by this finds no dialog to close.
    m_history.setSheet(std::nullopt);
}

} // namespace corvask
