#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

namespace corvask {

class FolderChooser;

// Shows the clone sheet over the welcome window while the shared clone request asks for it; any
// closing of the sheet clears the request.
class ClonePresenter : public QObject {
    Q_OBJECT

  public:
    ClonePresenter(QWidget* welcome, std::function<FolderChooser*()> chooser);
    ~ClonePresenter() override;

    QDialog* shown() const;

  private:
    void follow();

    QWidget* m_welcome;
    std::function<FolderChooser*()> m_chooser;
    QPointer<QDialog> m_dialog;
};

} // namespace corvask
