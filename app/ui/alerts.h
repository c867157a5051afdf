#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QMessageBox;
class QWidget;

namespace corvask {

// Modal alerts; tests put a fake in its place. Texts are shown as plain text.
class Alerts {
  public:
    virtual ~Alerts() = default;
    // A message with one default button.
    virtual void inform(const QString& message, const QString& informative) = 0;
    // A warning with the buttons in order, the first the default; the index of the chosen one, or
    // -1 when the alert was closed without a choice.
    virtual int ask(const QString& message, const QString& informative, const QStringList& buttons) = 0;

    // The same, opened over the window and awaited: what a coroutine calls, since the two above run
    // an event loop of their own inside which other coroutines would resume. By default they answer
    // through the two above, which suits a fake.
    virtual QCoro::Task<> informOpen(QString message, QString informative);
    virtual QCoro::Task<int> askOpen(QString message, QString informative, QStringList buttons);
};

// Gives the box its texts as plain text (paths and git's words are never markup), its message as
// title, and makes it a dialog of its window. Call once the box has its icon.
void preparePlainMessageBox(QMessageBox& box, const QString& message, const QString& informative);

// How wide an alert is at least, so that a window manager's title bar shows its whole title: the title
// drawn bold and larger, as title bars do, beside the bar's buttons.
int alertTitleWidth(const QString& title);

class MessageBoxAlerts : public Alerts {
  public:
    explicit MessageBoxAlerts(QWidget* parent = nullptr) : parent(parent) {}
    void inform(const QString& message, const QString& informative) override;
    int ask(const QString& message, const QString& informative, const QStringList& buttons) override;
    QCoro::Task<> informOpen(QString message, QString informative) override;
    QCoro::Task<int> askOpen(QString message, QString informative, QStringList buttons) override;

  private:
    QPointer<QWidget> parent;
};

} // namespace corvask
