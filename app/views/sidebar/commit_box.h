#pragma once

#include "app/model/repository_pointer.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QPlainTextEdit;
class QToolButton;

namespace corvask {

class ProminentButton;
class RepositoryState;

// The foot of the changes column: closed, it says what is staged and offers "Commit…"; open, it
// holds the message (the model's, so it outlives the box), the Amend switch and the Commit or
// Amend button. The ellipsis menu holds the other commit actions. Only `opened` is its own.
class CommitBox : public QWidget {
    Q_OBJECT

  public:
    explicit CommitBox(RepositoryState* model, QWidget* parent = nullptr);

    bool opened() const { return m_opened; }
    bool isExpanded() const;
    qsizetype stagedCount() const;
    bool canCommit() const;
    // "1 file staged", "<n> files staged", "Nothing staged" or "Nothing to commit".
    QString stagedSummary() const;
    QString placeholderText() const;

    QPlainTextEdit* editor() const { return m_editor; }
    QLabel* placeholder() const { return m_placeholder; }
    QCheckBox* amendCheck() const { return m_amendCheck; }
    QLabel* summaryLabel() const { return m_summary; }
    QToolButton* moreButton() const { return m_more; }
    ProminentButton* commitButton() const { return m_commitButton; }
    // The more-actions menu with its items enabled as the model stands now.
    QMenu* moreMenu();

    // The commit button: "Commit…" opens the box; Commit or Amend commits and closes it on success.
    void pressCommitButton();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void updateMenu();
    void open();
    void fitEditor();
    static QCoro::Task<> commit(QPointer<CommitBox> box, RepositoryState* model);

    RepositoryPointer m_model;
    bool m_opened = false;
    QWidget* m_messageArea;
    QPlainTextEdit* m_editor;
    QLabel* m_placeholder;
    QCheckBox* m_amendCheck;
    QLabel* m_summary;
    QToolButton* m_more;
    QMenu* m_menu;
    ProminentButton* m_commitButton;
    bool m_updating = false;
};

} // namespace corvask
