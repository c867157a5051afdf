#pragma once

#include "app/model/repository_pointer.h"
#include "app/views/sheets/operation_sheet.h"
#include "kit/history/commit.h"

#include <QPointer>
#include <optional>

class QComboBox;
class QDialog;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvask {

class RepositoryState;

// Creates a linked worktree on a new branch in a folder beside the repository, and can start an
// agent or a shell in it. Closes only once the worktree was made.
class NewWorktreeSheet : public QWidget {
    Q_OBJECT

  public:
    static constexpr int width = 520;

    NewWorktreeSheet(RepositoryState* model, std::optional<Commit> startingAt, SheetDismiss dismiss,
                     QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryState* model, std::optional<Commit> startingAt, QWidget* window);

    // The folder beside the repository for the branch, the home folder shown as "~".
    static QString suggestedPath(const QString& rootPath, const QString& branch, const QString& home);
    // The folder as typed made absolute: a leading "~" is the home folder, and a relative folder lies
    // beside the repository, never inside it.
    static QString resolvedPath(const QString& typed, const QString& rootPath, const QString& home);

    QLineEdit* branchField() const { return m_branch; }
    QComboBox* baseField() const { return m_base; }
    QLineEdit* folderField() const { return m_path; }
    QComboBox* startField() const { return m_start; }
    QPlainTextEdit* taskField() const { return m_task; }
    QPushButton* createButton() const { return m_create; }
    const QString& base() const { return m_baseValue; }
    bool pathEdited() const { return m_pathEdited; }

  private:
    void update();
    void create();
    QCoro::Task<> creating(QString branch, QString path, std::optional<QString> base, QString start,
                           QString task);

    RepositoryPointer m_model;
    std::optional<Commit> m_startingAt;
    SheetDismiss m_dismiss;
    QString m_baseValue;
    bool m_pathEdited = false;
    bool m_working = false;
    QLineEdit* m_branch;
    QComboBox* m_base = nullptr;
    QLineEdit* m_path;
    QComboBox* m_start;
    QFormLayout* m_form;
    QPlainTextEdit* m_task;
    QPushButton* m_create;
};

} // namespace corvask
