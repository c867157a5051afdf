#pragma once

#include "kit/error.h"

#include <QString>

namespace corvask {

// Another application's settings or a scheme file could not be used. It carries only a lower-case phrase
// without a final full stop (unreadable) or the profile asked for (profileNotFound); the terminal look
// words the sentence the user sees.
class TerminalSettingsError : public Error {
  public:
    enum class Kind { unreadable, profileNotFound };

    static TerminalSettingsError unreadable(QString message) {
        return {Kind::unreadable, std::move(message)};
    }
    static TerminalSettingsError profileNotFound(QString profile) {
        return {Kind::profileNotFound, std::move(profile)};
    }

    Kind kind() const { return errorKind; }
    // The phrase, or the profile identifier.
    const QString& text() const { return payload; }

    // The bare phrase or profile identifier, for places that show the failure as it is.
    QString errorDescription() const override { return payload; }

    friend bool operator==(const TerminalSettingsError& a, const TerminalSettingsError& b) {
        return a.errorKind == b.errorKind && a.payload == b.payload;
    }

  private:
    TerminalSettingsError(Kind kind, QString text) : errorKind(kind), payload(std::move(text)) {}

    Kind errorKind;
    QString payload;
};

} // namespace corvask
