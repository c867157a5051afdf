/*
 * Setters that go through assignChanged() emit their signal; the two quiet ones only return
 * whether the value changed, which leaves the signal to the caller.
 */
#include "app/model/operation_status.h"

#include "app/model/assign_changed.h"

namespace corvask {

void OperationStatus::setOperation(const std::optional<QString>& label) {
    assignChanged(this, m_operation, label, &OperationStatus::operationChanged);
}

quint64 OperationStatus::startOperation(const QString& label) {
    setOperation(label);
    // The count starts at 0, so the first operation is number 1; the same label started twice gets
    // two numbers.
    return ++m_operationsStarted;
}

void OperationStatus::setErrorMessage(const std::optional<QString>& message) {
    assignChanged(this, m_errorMessage, message, &OperationStatus::errorMessageChanged);
}

void OperationStatus::setNotice(const std::optional<QString>& notice) {
    assignChanged(this, m_notice, notice, &OperationStatus::noticeChanged);
}

bool OperationStatus::assignErrorMessageQuietly(const std::optional<QString>& message) {
    // On true the caller still has to emit errorMessageChanged().
    if (m_errorMessage == message) return false;
    m_errorMessage = message;
    return true;
}

bool OperationStatus::assignNoticeQuietly(const std::optional<QString>& notice) {
    if (m_notice == notice) return false;
    m_notice = notice;
    return true;
}

} // namespace corvask
