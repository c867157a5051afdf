#pragma once

#include "kit/error.h"

#include <QString>

namespace corvask {

// What applying a patch file did.
class PatchApplication {
  public:
    enum class Kind : quint8 { committed, changed };

    // A mailbox landed as `count` new commits on the branch.
    static PatchApplication committed(int count) { return {Kind::committed, count}; }
    // A plain diff went into the working tree and the index, uncommitted.
    static PatchApplication changed() { return {Kind::changed, 0}; }

    Kind kind() const { return k; }
    int count() const { return n; }

    friend bool operator==(const PatchApplication&, const PatchApplication&) = default;

  private:
    PatchApplication(Kind kind, int count) : k(kind), n(count) {}
    Kind k;
    int n;
};

// A patch that did not apply; the message is for the user.
class PatchError : public Error {
  public:
    explicit PatchError(QString message) : message(std::move(message)) {}
    QString errorDescription() const override { return message; }

    QString message;
};

} // namespace corvask
