#pragma once

#include "app/views/sheets/confirmation_sheet.h"

class QCheckBox;
class QPushButton;

namespace corvask {

class Fact;
class RepositoryState;

// Confirms deleting a tag, here and, when asked, on origin too. Deleting on origin is offered unless
// the tags known to be on origin lack this one.
class DeleteTagSheet : public ConfirmationSheet {
    Q_OBJECT

  public:
    // `shownCommit`: the commit the tag named where it was shown (empty: not known), which the
    // deletion is pinned to.
    DeleteTagSheet(RepositoryState& model, QString name, QString shownCommit, SheetDismiss dismiss,
                   QWidget* parent = nullptr);

    QCheckBox* remoteToggle() const { return m_fromRemote; }
    Fact* remoteWarning() const { return m_warning; }
    QPushButton* deleteButton() const { return m_delete; }

  private:
    void update();

    RepositoryState& m_model;
    QString m_name;
    QString m_shownCommit;
    QCheckBox* m_fromRemote;
    Fact* m_warning;
    QPushButton* m_delete;
};

} // namespace corvask
