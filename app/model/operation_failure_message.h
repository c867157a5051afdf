#pragma once

#include <QString>
#include <exception>

namespace corvask {

// The failure text of an operation: "<label> failed: <description>", or, when git's output holds a
// failure the program knows, "<label> failed. <advice>", an empty line and "git said: <description>".
QString operationFailureMessage(const QString& label, const std::exception& error);

// The user-facing description of a thrown error: an Error's own text, else what() says.
QString errorDescription(const std::exception& error);

} // namespace corvask
