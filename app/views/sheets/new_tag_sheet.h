#pragma once

#include "app/views/sheets/confirmation_sheet.h"

#include <optional>

class QCheckBox;
class QFormLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvask {

class ElidedLabel;
class Fact;
class HistoryModel;
class RepositoryState;

// Makes a tag at a start point: checks the name against the known tags and against git's rules while
// the user types, takes an optional message (which makes the tag annotated) and can push the tag to
// origin.
class NewTagSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    NewTagSheet(RepositoryState& model, const HistoryModel& history, QString start, const QString& label,
                SheetDismiss dismiss, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QPlainTextEdit* messageField() const { return m_message; }
    QCheckBox* pushToggle() const { return m_push; }
    QPushButton* createButton() const { return m_create; }
    // The warning under the name, when it shows.
    const Fact* warning() const;
    ElidedLabel* heading() const { return m_heading; }
    bool nameIsValid() const { return m_nameIsValid; }
    bool nameExists() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString trimmedName() const;
    void checkName();
    void update();
    void fitMessage();

    RepositoryState& m_model;
    const HistoryModel& m_history;
    QString m_start;
    ElidedLabel* m_heading;
    QLineEdit* m_name;
    Fact* m_warning;
    QPlainTextEdit* m_message;
    QCheckBox* m_push;
    QPushButton* m_create;
    QFormLayout* m_rows;
    bool m_nameIsValid = false;
    // The name whose check is the latest started; an older answer is dropped.
    QString m_checking;
    // The name the validity belongs to.
    std::optional<QString> m_checked;
};

} // namespace corvask
