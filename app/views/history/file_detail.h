#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QStackedLayout;

namespace corvask {

class BlameList;
class FileCommitChanges;
class HistoryModel;
class PathText;
class RepositoryState;

// The detail column while the history shows one file: the path, a switch between the file's changes
// and its blame, and a button that opens the file in the user's editor.
class FileDetail : public QWidget {
    Q_OBJECT

  public:
    // Opens a file URL at a line; the default goes through the user's editor.
    using EditorOpener = std::function<void(const QUrl& file, int line)>;

    FileDetail(RepositoryState& model, HistoryModel& history, const QString& path, QWidget* parent = nullptr);

    void setEditorOpener(EditorOpener opener) { m_openEditor = std::move(opener); }
    // The worktree's file at the target line (1 without one).
    void openInEditor();

    const QString& path() const { return m_path; }
    QAbstractButton* changesButton() const { return m_changes; }
    QAbstractButton* blameButton() const { return m_blame; }
    BlameList* blameList() const { return m_blameList; }
    FileCommitChanges* commitChanges() const { return m_commitChanges; }

  private:
    void showTab();

    RepositoryState& m_model;
    HistoryModel& m_history;
    QString m_path;
    EditorOpener m_openEditor;
    PathText* m_pathText;
    QAbstractButton* m_changes;
    QAbstractButton* m_blame;
    QStackedLayout* m_tabs;
    FileCommitChanges* m_commitChanges;
    BlameList* m_blameList;
};

} // namespace corvask
