#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace corvask {

// Awaits a dialog shown with open(): the code it finished with, or Rejected when it is destroyed
// first. Coroutines wait on it instead of running the dialog's own loop with exec(), inside which
// every other coroutine would resume. Resumes from the event loop, after the dialog's signal.
class DialogFinished {
  public:
    explicit DialogFinished(QDialog* dialog) : m_dialog(dialog) {}

    bool await_ready() const noexcept { return !m_dialog; }

    void await_suspend(std::coroutine_handle<> caller) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [this, caller, resumed](int result) {
            if (*resumed) return;
            *resumed = true;
            m_result = result;
            caller.resume();
        };
        QObject::connect(
            m_dialog.data(), &QDialog::finished, qApp, [resume](int result) { resume(result); },
            Qt::QueuedConnection);
        QObject::connect(
            m_dialog.data(), &QObject::destroyed, qApp, [resume] { resume(QDialog::Rejected); },
            Qt::QueuedConnection);
    }

    int await_resume() const noexcept { return m_result; }

  private:
    QPointer<QDialog> m_dialog;
    int m_result = QDialog::Rejected;
};

} // namespace corvask
