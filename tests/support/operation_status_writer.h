#pragma once

#include "app/model/operation_status.h"

namespace corvask {

// Sets the status's texts as the model would, for tests of what reads them.
struct OperationStatusWriter {
    static void setOperation(OperationStatus& status, const std::optional<QString>& label) {
        status.setOperation(label);
    }
    static void setErrorMessage(OperationStatus& status, const std::optional<QString>& message) {
        status.setErrorMessage(message);
    }
    static void setNotice(OperationStatus& status, const std::optional<QString>& notice) {
        status.setNotice(notice);
    }
};

} // namespace corvask
