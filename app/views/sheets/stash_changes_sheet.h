#pragma once

#include "app/views/sheets/confirmation_sheet.h"
#include "kit/git/file_changes.h"

#include <QSet>

class QDialog;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace corvask {

class RepositoryState;
class TokenLabel;

// Puts the ticked changed files of the selected worktree aside as a new stash entry under a name.
// Every file starts ticked; the unticked ones stay as they are.
class StashChangesSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    static constexpr int width = 460;

    StashChangesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent = nullptr);
    // The sheet in its dialog over the window.
    static QDialog* dialog(RepositoryState* model, QWidget* window);

    // The paths the user unticked.
    const QSet<QString>& kept() const { return m_kept; }
    // The changed files still ticked, in the model's order.
    QList<FileChanges> chosen() const;
    void setTicked(const QString& path, bool ticked);

    QLineEdit* nameField() const { return m_name; }
    QListWidget* files() const { return m_files; }
    QPushButton* selectButton() const { return m_select; }
    QPushButton* stashButton() const { return m_stash; }
    QString summaryText() const;

    static QString summary(const QList<FileChanges>& chosen, bool keepsNone);

  private:
    void fill();
    void update();

    RepositoryState& m_model;
    QSet<QString> m_kept;
    // The files being put aside, while the stash runs.
    QSet<QString> m_stashing;
    TokenLabel* m_summary;
    QLineEdit* m_name;
    QPushButton* m_select;
    QListWidget* m_files;
    QPushButton* m_stash;
    bool m_filling = false;
};

} // namespace corvask
