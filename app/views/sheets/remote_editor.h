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
    using Save = std::function<QCoro::Task<>(QString name, QString url)>;

    RemoteEditor(Remote remote, Save save, std::function<void()> cancel, QWidget* parent = nullptr);

    const Remote& remote() const { return m_remote; }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* urlField() const { return m_url; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

  private:
    void update();

    Remote m_remote;
    Save m_onSave;
    QLineEdit* m_name;
    QLineEdit* m_url;
    QPushButton* m_cancel;
    QPushButton* m_save;
};

} // namespace corvask
