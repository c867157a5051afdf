#pragma once

#include "kit/history/remote.h"

#include <QCoroTask>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

namespace corvask {

// Edits one remote's name and fetch URL in place of its row. It holds the real URL, password and all;
// everything else shows it masked.
class RemoteEditor : public QWidget {
    Q_OBJECT

  public:
    // Given the remote as last listed and the trimmed texts.
    using Save = std::function<QCoro::Task<>(Remote remote, QString name, QString url)>;

    RemoteEditor(Remote remote, Save save, std::function<void()> cancel, QWidget* parent = nullptr);

    const Remote& remote() const { return m_remote; }
    // After a reload: a save compares with what git holds now, the user's text stays.
    void setRemote(Remote remote) { m_remote = std::move(remote); }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* urlField() const { return m_url; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Save waits while the sheet runs a git command.
    void setBusy(bool busy);

  private:
    void update();

    Remote m_remote;
    Save m_onSave;
    QLineEdit* m_name;
    QLineEdit* m_url;
    QPushButton* m_cancel;
    QPushButton* m_save;
    bool m_busy = false;
};

} // namespace corvask
