#pragma once

#include <QString>
#include <exception>

namespace corvask {

// A failure that carries the text the user is shown.
class Error : public std::exception {
  public:
    virtual QString errorDescription() const = 0;
    const char* what() const noexcept override;

  private:
    mutable QByteArray whatText;
};

// A failure with a fixed text and nothing else to say.
class PlainError : public Error {
  public:
    explicit PlainError(QString text) : text(std::move(text)) {}
    QString errorDescription() const override { return text; }

  private:
    QString text;
};

} // namespace corvask
