#pragma once

#include "app/views/sheets/confirmation_sheet.h"

#include <QStringList>
#include <optional>

class QPushButton;

namespace corvask {

class Fact;
class RepositoryState;
class Spinner;

// Confirms deleting a local branch after reading which commits only it holds: with none the branch
// goes the safe way, with some the button says "Delete Anyway" and the deletion is forced. Either
// way only the tip that was read is deleted. Return never deletes.
class DeleteBranchSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    // What the read found: the subjects (newest first) and the tip they were read from, or that
    // it failed.
    struct Lost {
        bool failed = false;
        QStringList subjects;
        QString tip;
    };

    DeleteBranchSheet(RepositoryState& model, QString name, SheetDismiss dismiss, QWidget* parent = nullptr);

    // None while reading.
    const std::optional<Lost>& lost() const { return m_lost; }
    QPushButton* deleteButton() const { return m_delete; }
    Fact* fact() const { return m_fact; }

    static QString lostText(const QStringList& subjects);

  private:
    void update();

    RepositoryState& m_model;
    QString m_name;
    std::optional<Lost> m_lost;
    Spinner* m_reading;
    Fact* m_fact;
    QPushButton* m_delete;
};

} // namespace corvask
