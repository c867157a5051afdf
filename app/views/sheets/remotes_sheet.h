#pragma once

#include "app/views/sheets/sheet_buttons.h"
#include "kit/history/remote.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvask {

class DoneButton;
class RemoteEditor;
class RepositoryState;
class Spinner;
class TokenLabel;

// The repository's remotes: add one, edit one's name and URL in its row, fetch one, remove one after
// a second press. Each change goes through the model and reads the list again.
class RemotesSheet : public QWidget {
    Q_OBJECT

  public:
    RemotesSheet(RepositoryState& model, SheetDismiss dismiss, QWidget* parent = nullptr);

    const std::optional<QList<Remote>>& remotes() const { return m_remotes; }
    const std::optional<QString>& editing() const { return m_editing; }
    const std::optional<QString>& removing() const { return m_removing; }
    QLineEdit* newNameField() const { return m_newName; }
    QLineEdit* newURLField() const { return m_newURL; }
    QPushButton* addButton() const { return m_add; }
    RemoteEditor* editor() const { return m_editor; }
    // The row of the named remote as shown now; none when it is not listed.
    QWidget* row(const QString& name) const;
    // A button of that row by its title ("Fetch", "Edit", "Remove…", "Cancel", "Remove").
    QPushButton* rowButton(const QString& name, const QString& title) const;
    DoneButton* doneButton() const { return m_done; }
    // While a git command of the sheet runs, its buttons that start one are disabled.
    bool busy() const { return m_busy; }

  private:
    static QCoro::Task<> addThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model, QString name,
                                       QString url);
    static QCoro::Task<> saveThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model, Remote remote,
                                        QString name, QString url);
    static QCoro::Task<> removeThenReload(QPointer<RemotesSheet> sheet, RepositoryState* model, QString name);
    static QCoro::Task<> fetchThenIdle(QPointer<RemotesSheet> sheet, RepositoryState* model, QString name);
    static QCoro::Task<> reload(QPointer<RemotesSheet> sheet, RepositoryState* model);

    void setBusy(bool busy);
    void setRemotes(QList<Remote> remotes);
    void setEditing(std::optional<QString> name);
    void setRemoving(std::optional<QString> name);
    void add();
    void rebuild();
    void updateAddRow();
    QWidget* makeRow(const Remote& remote);

    RepositoryState& m_model;
    std::optional<QList<Remote>> m_remotes;
    std::optional<QString> m_editing;
    std::optional<QString> m_removing;
    bool m_busy = false;
    Spinner* m_loading;
    TokenLabel* m_empty;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    RemoteEditor* m_editor = nullptr;
    QLineEdit* m_newName;
    QLineEdit* m_newURL;
    QPushButton* m_add;
    DoneButton* m_done;
};

} // namespace corvask
