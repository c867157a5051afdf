#pragma once

#include "app/model/repository_pointer.h"
#include "kit/review/review_note.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace corvask {

class DraftEditor;
class NoteCard;
class RepositoryState;

// A block of notes laid over a row of the diff, on the canvas colour: it says when its height for
// its width may have changed, so the row can follow.
class NotesBlock : public QWidget {
    Q_OBJECT

  public:
    using QWidget::QWidget;

    const QList<NoteCard*>& cards() const { return m_cards; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  Q_SIGNALS:
    void heightChanged();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The cards for the notes in order, reusing those that show the same note.
    void matchCards(RepositoryState* model, const QList<ReviewNote>& notes);

  private:
    QList<NoteCard*> m_cards;
};

// What the diff shows under one line: the cards of the notes anchored there, in record order, and
// the draft editor when the note being written is on that line. Cards are kept by note id, so one
// being edited survives the record changing around it.
class InlineNotes : public NotesBlock {
    Q_OBJECT

  public:
    explicit InlineNotes(RepositoryState* model, QWidget* parent = nullptr);

    void setContent(const QList<ReviewNote>& notes, bool draft);
    DraftEditor* draftEditor() const { return m_draft; }

    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    // The cards start under the code, or further left where the block is too narrow for them there.
    void indentFor(int width) const;

    RepositoryPointer m_model;
    QVBoxLayout* m_stack;
    DraftEditor* m_draft = nullptr;
};

// The notes of a file that match no line of its diff any more, listed after its hunks with the line
// each was written on.
class OrphanNotes : public NotesBlock {
    Q_OBJECT

  public:
    explicit OrphanNotes(RepositoryState* model, QWidget* parent = nullptr);

    void setNotes(const QList<ReviewNote>& notes);
    // "Line 12 (removed): text", the caption over a card.
    static QString lineCaption(const ReviewNote& note);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void applyColors();

    RepositoryPointer m_model;
    QVBoxLayout* m_stack;
    QLabel* m_title;
    QLabel* m_symbol;
    QList<QLabel*> m_captions;
};

} // namespace corvask
