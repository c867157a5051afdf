#pragma once

#include "app/views/history/history_scope.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace corvask {

class Repository;
struct Commit;
struct BranchRef;

// The history pane's model, one per repository model. A new one is empty and does nothing until it
// is loaded. For now it only keeps what it was pointed at; reading the log comes with the history
// views.
class HistoryModel : public QObject {
    Q_OBJECT

  public:
    using Scope = HistoryScope;
    enum class FileTab : quint8 { changes, blame };

    explicit HistoryModel(QObject* parent = nullptr);
    ~HistoryModel() override;

    // Points the history at a worktree (a new path resets scope, search, file and log) and reloads.
    QCoro::Task<> load(Repository repository, QString worktreePath, std::optional<QString> base);
    // Loads the log for the current scope again.
    QCoro::Task<> reload();
    // Shows one file's history on the tab, scrolled to the line, with the search and log emptied.
    QCoro::Task<> showFile(QString path, FileTab tab, std::optional<int> line);

    const Scope& scope() const { return m_scope; }
    // Stores only a different scope.
    void setScope(const Scope& scope);
    const QList<Commit>& commits() const;
    // Stores only a different list.
    void setCommits(const QList<Commit>& commits);
    // Local and remote branches and tags.
    const QList<BranchRef>& refs() const;

    // What the history was pointed at: the worktree's repository, its path and base branch.
    const Repository* repository() const { return m_repository.get(); }
    const std::optional<QString>& worktree() const { return m_worktree; }
    const std::optional<QString>& base() const { return m_base; }
    const QString& query() const { return m_query; }
    const std::optional<QString>& file() const { return m_file; }
    FileTab fileTab() const { return m_fileTab; }
    const std::optional<int>& targetLine() const { return m_targetLine; }

  Q_SIGNALS:
    void scopeChanged();
    void commitsChanged();
    void refsChanged();
    void fileChanged();

  private:
    struct Lists;

    Scope m_scope = Scope::head();
    std::unique_ptr<Lists> m_lists;
    std::unique_ptr<Repository> m_repository;
    std::optional<QString> m_worktree;
    std::optional<QString> m_base;
    QString m_query;
    std::optional<QString> m_file;
    FileTab m_fileTab = FileTab::blame;
    std::optional<int> m_targetLine;
};

} // namespace corvask
