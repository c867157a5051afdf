/*
 * Turns a caught exception into text to show: an Error gives its own description, any other
 * exception its what().
 */
#include "app/model/operation_failure_message.h"

#include "kit/error.h"
#include "kit/git/git_failure.h"

namespace corvask {

QString errorDescription(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Error*>(&error)) return known->errorDescription();
    return QString::fromUtf8(error.what());
}

QString operationFailureMessage(const QString& label, const std::exception& error) {
    const QString description = errorDescription(error);
    // With the label "Push" and the description "x", advice gives "Push failed.", the advice, a
    // blank line and "git said: x"; without advice the result is "Push failed: x".
    if (const std::optional<QString> advice = GitFailure::message(error))
        return label + QStringLiteral(" failed. ") + *advice + QStringLiteral("\n\ngit said: ") + description;
    return label + QStringLiteral(" failed: ") + description;
}

} // namespace corvask
