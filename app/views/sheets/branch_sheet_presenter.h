#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QDialog;
class QWidget;

namespace corvask {

class BranchSheetView;
class HistoryModel;
class RepositoryState;

// Shows the history model's sheet as a window-modal dialog over the pane. The dialog stays while the
// sheet keeps its id and is replaced, without resetting anything, when another one is asked for;
// closing it sets the sheet back to none. A case without its view shows nothing and is left as it is.
class BranchSheetPresenter : public QObject {
    Q_OBJECT

  public:
    BranchSheetPresenter(RepositoryState& model, HistoryModel& history, QWidget* pane);
    ~BranchSheetPresenter() override;

    QDialog* shown() const { return m_dialog; }
    BranchSheetView* view() const;

  private:
    void follow();
    void dismissed(QDialog* dialog);

    RepositoryState& m_model;
    HistoryModel& m_history;
    QWidget* m_pane;
    QPointer<QDialog> m_dialog;
    QString m_id;
};

} // namespace corvask
