#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvask {

// Awaits a dialog opened with open() instead of run with exec(): exec() runs a loop of its own, in
// which every other coroutine resumes and a window closed meanwhile deletes the dialog under it.
// The answer is read from the dialog as it finishes; a dialog destroyed first (its window went)
// answers `unanswered`. Either way the dialog is deleted afterwards and the awaiting coroutine
// resumes from the event loop, never inside the dialog's own signal.
template <typename T> class DialogAnswer {
  public:
    using Reader = std::function<T(QDialog& dialog, int result)>;

    DialogAnswer(QDialog* dialog, Reader read, T unanswered)
        : m_dialog(dialog), m_read(std::move(read)), m_answer(std::move(unanswered)) {}

    bool await_ready() const noexcept { return !m_dialog; }

    void await_suspend(std::coroutine_handle<> caller) {
        // The frame, and this awaitable in it, lives until the caller resumes, which happens once.
        auto ended = std::make_shared<bool>(false);
        auto end = [this, caller, ended](QDialog* dialog, std::optional<int> result) {
            if (*ended) return;
            *ended = true;
            if (result && dialog) m_answer = m_read(*dialog, *result);
            if (dialog) dialog->deleteLater();
            QMetaObject::invokeMethod(
                qApp, [caller] { caller.resume(); }, Qt::QueuedConnection);
        };
        QDialog* dialog = m_dialog.data();
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [end, dialog](int result) { end(dialog, result); });
        QObject::connect(dialog, &QObject::destroyed, [end] { end(nullptr, std::nullopt); });
        dialog->open();
    }

    T await_resume() { return std::move(m_answer); }

  private:
    QPointer<QDialog> m_dialog;
    Reader m_read;
    T m_answer;
};

} // namespace corvask
