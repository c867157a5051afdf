#pragma once

#include "app/model/repository_pointer.h"
#include "kit/git/file_changes.h"
#include "kit/review/discard_record.h"
#include "kit/review/review_note.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QMenu;
class QMessageBox;

namespace corvask {

class CommitBox;
class RepositoryState;
class SidebarHeader;
class SidebarList;
struct CommitSummary;
struct SectionAction;
struct SectionHeader;

// The changes column of a repository window: the branch header, the list of changed files by
// review section with the branch's commits, the review notes and the recent discards, and the
// commit box at its foot. It keeps no model data: everything is read from the model again whenever
// the model changes. Its own view state lives while it is on screen.
class Sidebar : public QWidget {
    Q_OBJECT

  public:
    explicit Sidebar(RepositoryState* model, QWidget* parent = nullptr);
    ~Sidebar() override;

    RepositoryState* model() const { return m_model; }
    SidebarHeader* header() const { return m_header; }
    SidebarList* list() const { return m_list; }
    CommitBox* commitBox() const { return m_commitBox; }

    // --- view state ---
    bool showsOutdated() const { return m_showsOutdated; }
    void setShowsOutdated(bool shows);
    const std::optional<QList<ReviewNote>>& deletion() const { return m_deletion; }
    bool showsAllDiscards() const { return m_showsAllDiscards; }
    void setShowsAllDiscards(bool shows);
    bool forgettingDiscards() const { return m_forgettingDiscards; }
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    bool listFocused() const;

    // --- derived lists, in the model's order ---
    // With 10 or more changed files and a filter that is not blank, the files whose path holds it.
    QList<FileChanges> visibleFiles() const;
    QList<FileChanges> toReview() const;
    QList<FileChanges> viewedFiles() const;
    // Both at once, for the list's rebuild.
    void splitVisible(QList<FileChanges>& toReview, QList<FileChanges>& viewed) const;
    static bool showsFilter(qsizetype changedFiles) { return changedFiles >= 10; }
    // The text shown in an empty list, by scope; none before the first load or with changes.
    std::optional<QString> emptyText() const;
    // Discards listed: the five newest, or all when asked for.
    QList<DiscardRecord> listedDiscards(const QList<DiscardRecord>& discards) const;
    bool showsCommitBox() const;

    // --- sections ---
    static SectionHeader sectionHeader(const QString& title, qsizetype count, std::optional<bool> expanded,
                                       const QList<SectionAction>& actions);
    QList<SectionAction> openNotesActions(const QList<ReviewNote>& open);
    QList<SectionAction> outdatedActions(const QList<ReviewNote>& outdated);
    QList<SectionAction> discardActions(qsizetype count);

    // --- actions ---
    // Focus on the list, the file focused and scrolled to, the focused hunk cleared.
    void focusFile(const QString& path);
    // Marks what the section lists at this moment.
    void markAll(bool viewed);
    // Up (-1) or down (+1) through the files on screen; false when there is nowhere to go.
    bool moveFocus(int step);
    // The stage toggle's click: unstages a fully staged file, else stages the whole of it.
    void toggleStage(const FileChanges& file);
    void showChangesSinceCommit(const CommitSummary& commit);
    void restoreDiscard(const DiscardRecord& record);
    // Sets `deletion` and asks; the dialog clears it however it ends.
    void deleteNotes(const QList<ReviewNote>& notes);
    void forgetDiscards();
    void confirmDeleteNotes();
    void confirmForgetDiscards();
    // The open confirmation, if any.
    QMessageBox* confirmation() const { return m_confirmation; }

    // --- menus, built for the record as drawn ---
    QMenu* fileMenu(const FileChanges& file, QWidget* parent);
    QMenu* commitMenu(const CommitSummary& commit, QWidget* parent);
    QMenu* discardMenu(const DiscardRecord& record, QWidget* parent);

  Q_SIGNALS:
    void viewStateChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void updateCommitBox();
    void resetViewState();
    void confirm(const QString& title, const QString& message, const QString& button,
                 std::function<void()> accepted, std::function<void()> dismissed);

    RepositoryPointer m_model;
    SidebarHeader* m_header = nullptr;
    SidebarList* m_list = nullptr;
    CommitBox* m_commitBox = nullptr;
    QMessageBox* m_confirmation = nullptr;

    bool m_showsOutdated = false;
    std::optional<QList<ReviewNote>> m_deletion;
    bool m_showsAllDiscards = false;
    bool m_forgettingDiscards = false;
    QString m_filter;
    bool m_listening = false; // to the minute ticker, for the relative times
};

} // namespace corvask
