#pragma once

#include <QString>
#include <QStringList>

// Pieces of git command lines that many commands share.
namespace corvask::GitArguments {

// Everything after it is a revision, ref or remote name, never an option, even one starting with "-".
inline QString endOfOptions() {
    return QStringLiteral("--end-of-options");
}

} // namespace corvask::GitArguments
