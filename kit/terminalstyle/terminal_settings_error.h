#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace corvask {

// Another application's settings or a scheme file could not be used. It carries only a lower-case phrase
// without a final full stop (unreadable) or the profile asked for (profileNotFound); the terminal look
// words the sentence the user sees.
class TerminalSettingsError : public std::exception {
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

    const char* what() const noexcept override { return utf8.constData(); }

    friend bool operator==(const TerminalSettingsError& a, const TerminalSettingsError& b) {
        return a.errorKind == b.errorKind && a.payload == b.payload;
    }

  private:
    TerminalSettingsError(Kind kind, QString text)
        : errorKind(kind), payload(std::move(text)), utf8(payload.toUtf8()) {}

    Kind errorKind;
    QString payload;
    QByteArray utf8;
};

} // namespace corvask
