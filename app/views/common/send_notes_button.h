#pragma once

#include "app/model/repository_pointer.h"
#include "app/model/session_access.h"
#include "kit/review/review_note.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QMenu;
class QToolButton;

namespace corvask {

class ProminentButton;
class RepositoryState;

// Hands a list of notes to an agent: the main button sends them to the worktree's agent session,
// the chevron beside it (shown while more than one session could take them) to another one. With no
// notes it shows nothing and takes no room.
class SendNotesButton : public QWidget {
    Q_OBJECT

  public:
    SendNotesButton(RepositoryState* model, const QList<ReviewNote>& notes, QWidget* parent = nullptr);

    const QList<ReviewNote>& notes() const { return m_notes; }
    void setNotes(const QList<ReviewNote>& notes);

    static QString title(qsizetype count);
    // The session's name, else its terminal's title, and " (shared)" for a session of every worktree.
    QString itemTitle(const SessionAccess::Session& session) const;

    ProminentButton* sendButton() const { return m_send; }
    QToolButton* targetButton() const { return m_targets; }
    // The other-agent menu as it reads now; items carry the session's id as their data.
    QMenu* targetMenu() const { return m_menu; }
    // Asks the model for its targets again and shows or hides the chevron.
    void refreshTargets();

  protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

  private:
    void fillMenu();
    void send(SessionAccess::Session* target);

    RepositoryPointer m_model;
    QList<ReviewNote> m_notes;
    ProminentButton* m_send;
    QToolButton* m_targets;
    QMenu* m_menu;
};

} // namespace corvask
