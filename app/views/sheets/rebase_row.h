#pragma once

#include "kit/history/commit.h"
#include "kit/history/rebase_step.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

namespace corvask {

class ElidedLabel;

// One commit of an interactive rebase plan with what happens to it.
struct RebasePlanRow {
    Commit commit;
    RebaseStep::Action action = RebaseStep::Action::pick;
    QString message; // the new message of a reword; starts as the commit's own

    static RebasePlanRow of(const Commit& commit);
    friend bool operator==(const RebasePlanRow&, const RebasePlanRow&) = default;
};

// The view of one plan row: the action picker, the short hash, and the subject or, for a reword,
// the message field. Edits go straight to the row it was made for.
class RebaseRow : public QWidget {
    Q_OBJECT

  public:
    RebaseRow(const RebasePlanRow& row, bool isFirst, QWidget* parent = nullptr);

    // "Pick", "Reword", …: the picker's item for the action.
    static QString actionTitle(RebaseStep::Action action);
    // The row as a sighted user reads it: "Pick 1a2b3c4 Subject", a reword with its new first line.
    static QString spokenName(const RebasePlanRow& row);

    QComboBox* picker() const { return m_picker; }
    QLineEdit* messageField() const { return m_message; }

  Q_SIGNALS:
    void actionChosen(RebaseStep::Action action);
    void messageEdited(const QString& message);

  private:
    QComboBox* m_picker;
    QLineEdit* m_message = nullptr;
};

} // namespace corvask
