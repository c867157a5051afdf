#pragma once

#include "app/model/repository_pointer.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace corvask {

class NoteTextWell;
class ProminentButton;
class RepositoryState;

// The note being written, under its line: a text field bound to the model's draft, which outlives
// this view, and the buttons that add it, cancel it or append the line as a suggestion block. Every
// new editor takes the keyboard focus.
class DraftEditor : public QWidget {
    Q_OBJECT

  public:
    explicit DraftEditor(RepositoryState* model, QWidget* parent = nullptr);

    // The body with a block that quotes the line as a suggestion appended.
    static QString suggestionBlock(const QString& lineText, const QString& body);

    NoteTextWell* editor() const { return m_editor; }
    QPushButton* suggestButton() const { return m_suggest; }
    QPushButton* cancelButton() const { return m_cancel; }
    ProminentButton* addButton() const { return m_add; }

    void suggestChange();
    void cancel();
    void add();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followDraft();
    void writeBody();

    RepositoryPointer m_model;
    NoteTextWell* m_editor;
    QPushButton* m_suggest;
    QPushButton* m_cancel;
    ProminentButton* m_add;
};

} // namespace corvask
