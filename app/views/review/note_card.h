#pragma once

#include "app/model/repository_pointer.h"
#include "kit/review/review_note.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace corvask {

class NoteTextWell;
class RelativeTimeText;
class RepositoryState;
class SendNotesButton;
class StatusPill;

// A review note in the diff: its status, its age, the action that moves it on (send, check, resolve),
// a menu of the others, and its body, which can be edited in place. Everything it changes goes
// through the model; the card follows the note it is given again.
class NoteCard : public QWidget {
    Q_OBJECT

  public:
    NoteCard(RepositoryState* model, const ReviewNote& note, QWidget* parent = nullptr);

    const ReviewNote& note() const { return m_note; }
    void setNote(const ReviewNote& note);

    bool isEditing() const { return m_editing; }
    // "Edit": starts from the saved body.
    void startEditing();
    void cancelEditing();
    void saveEditing();

    // The label of the primary action, or "send" for the send button; for tests.
    StatusPill* pill() const { return m_pill; }
    SendNotesButton* sendButton() const { return m_send; }
    QPushButton* primaryButton() const { return m_primary; }
    QToolButton* menuButton() const { return m_menuButton; }
    // The actions menu as it reads for the note now.
    QMenu* actionsMenu() const { return m_menu; }
    QLabel* bodyLabel() const { return m_body; }
    // Shown under a body too long for the card to show whole (NotePreview); it opens the whole note.
    QPushButton* wholeNoteButton() const { return m_whole; }
    // The whole note in a window of its own, to read; what "Show Whole Note" opens.
    void showWholeNote();
    // None until the first edit.
    NoteTextWell* editor() const { return m_editor; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The width its whole header takes. In a narrower card the age gives way, so that the pill and
    // the actions are never cut.
    int headerWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void makeEditor();
    void fillMenu();
    void applyColors();
    void fitHeader();

    RepositoryPointer m_model;
    ReviewNote m_note;
    bool m_editing = false;

    StatusPill* m_pill;
    RelativeTimeText* m_age;
    SendNotesButton* m_send;
    QPushButton* m_primary;
    QToolButton* m_menuButton;
    QMenu* m_menu;
    QLabel* m_body;
    QPushButton* m_whole;
    QWidget* m_editRow = nullptr;
    NoteTextWell* m_editor = nullptr;
    QWidget* m_rule;
};

} // namespace corvask
