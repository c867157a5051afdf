#pragma once

#include <QTemporaryDir>
#include <string>

namespace corvask::testing {

// Puts the C library's number formats in a German locale (decimal comma) while the object lives, so that
// code that must read numbers with a point can be tried under a locale where strtod stops at the point.
// The locale is built with localedef into a temporary folder; without it, `active` is false.
class GermanNumbers {
  public:
    GermanNumbers();
    ~GermanNumbers();
    GermanNumbers(const GermanNumbers&) = delete;
    GermanNumbers& operator=(const GermanNumbers&) = delete;

    bool active() const { return isActive; }

  private:
    QTemporaryDir locales;
    std::string previous;
    bool isActive = false;
};

} // namespace corvask::testing
