#pragma once

#include "app/model/repository_pointer.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace corvask {

class RepositoryState;

// Find in the review diff: the search text (the model's, so it outlives the bar), how many changed
// files hold it, and steps to the previous or next of them. Escape in the field and "Done" close it.
class DiffFindBar : public QWidget {
    Q_OBJECT

  public:
    explicit DiffFindBar(RepositoryState* model, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QLabel* countLabel() const { return m_count; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* doneButton() const { return m_done; }

    // "No match", "1 file", "3 files".
    static QString countText(qsizetype files);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void applyColors();

    RepositoryPointer m_model;
    QLabel* m_symbol;
    QLineEdit* m_field;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QPushButton* m_done;
};

} // namespace corvask
