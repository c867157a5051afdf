#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace corvask {

// Reads the names of a diff header line one by one, plain or in git's C-style quotes.
class QuotedScanner {
  public:
    explicit QuotedScanner(QStringView line);

    // The next name, or absent at the end. A quoted name that is cut off ends with the line;
    // bytes that are not UTF-8 are kept (ByteText).
    std::optional<QString> next();

    QByteArray bytes; // the line's UTF-8 encoding
    qsizetype i = 0;  // cursor into bytes
};

} // namespace corvask
