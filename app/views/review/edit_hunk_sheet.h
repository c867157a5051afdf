#pragma once

#include "app/model/hunk_edit.h"
#include "app/model/repository_pointer.h"

#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QPushButton;

namespace corvask {

class RepositoryState;

// The sheet that stages a hand-written version of an unstaged hunk in place of its lines, while the
// file in the worktree keeps its own. It closes after staging, whether that worked or not; the model
// reports how it went.
class EditHunkSheet : public QDialog {
    Q_OBJECT

  public:
    EditHunkSheet(RepositoryState* model, const HunkEdit& edit, QWidget* parent = nullptr);

    static QString title(const QString& path);

    QPlainTextEdit* editor() const { return m_editor; }
    QPushButton* stageButton() const { return m_stage; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool working() const { return m_working; }

  private:
    void stage();
    QCoro::Task<> stageThenClose(QString text);

    RepositoryPointer m_model;
    HunkEdit m_edit;
    QPlainTextEdit* m_editor;
    QPushButton* m_stage;
    QPushButton* m_cancel;
    bool m_working = false;
};

} // namespace corvask
