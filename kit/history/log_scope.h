#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>

namespace corvask {

// Which refs a log walks.
class LogScope {
  public:
    enum class Kind { head, all, ref };

    static LogScope head() { return LogScope(Kind::head, {}); }
    static LogScope all() { return LogScope(Kind::all, {}); }
    // A branch or tag name, a hash, or a range "a..b".
    static LogScope ref(QString text) { return LogScope(Kind::ref, std::move(text)); }

    Kind kind() const { return k; }
    const QString& text() const { return t; }

    // The revision arguments of a log. A ref's text comes after --end-of-options, so a fetched
    // name that begins with "-" is never read as an option.
    QStringList arguments() const;

    friend bool operator==(const LogScope&, const LogScope&) = default;

  private:
    LogScope(Kind kind, QString text) : k(kind), t(std::move(text)) {}
    Kind k;
    QString t;
};

inline size_t qHash(const LogScope& scope, size_t seed = 0) {
    return qHashMulti(seed, int(scope.kind()), scope.text());
}

} // namespace corvask
