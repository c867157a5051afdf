/*
 * Compiles a German locale, switches LC_NUMERIC to it for the whole process and restores the
 * former setting on destruction.
 */
#include "support/german_numbers.h"

#include <QFile>
#include <QProcess>
#include <clocale>

namespace corvask::testing {

// The name is copied into a string because a later setlocale call may overwrite the buffer it
// returns.
GermanNumbers::GermanNumbers() : previous(std::setlocale(LC_NUMERIC, nullptr)) {
    const int status =
        QProcess::execute(QStringLiteral("localedef"),
                          {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                           QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
    if (status != 0) return;
    // Set before setlocale, since glibc looks in LOCPATH for the compiled locale.
    qputenv("LOCPATH", QFile::encodeName(locales.path()));
    isActive = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

GermanNumbers::~GermanNumbers() {
    std::setlocale(LC_NUMERIC, previous.c_str());
    qunsetenv("LOCPATH");
}

} // namespace corvask::testing
