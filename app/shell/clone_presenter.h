#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QDialog;
class QWidget;

namespace corvask {

class FolderChooser;

// Shows the clone sheet over the welcome window, centred on it, while the shared clone request asks
// for it; any closing of the sheet clears the request.
class ClonePresenter : public QObject {
    Q_OBJECT

  public:
    ClonePresenter(QWidget* welcome, std::function<FolderChooser*()> chooser);
    ~ClonePresenter() override;

    QDialog* shown() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void follow();
    // The welcome window has been given its place on the screen (it has been drawn there).
    static bool isPlaced(const QWidget& window);
    void waitForPlace();
    void placed();

    static constexpr int placeWait = 1000;

    QWidget* m_welcome;
    std::function<FolderChooser*()> m_chooser;
    QPointer<QDialog> m_dialog;
    bool m_waiting = false;
};

} // namespace corvask
