#pragma once

#include <QMap>
#include <QString>

namespace corvask {

// Variable name to value; ordered so that child environments are built the same way every time.
using Environment = QMap<QString, QString>;

namespace ProcessEnvironment {
// This process's own environment, read now.
Environment current();
} // namespace ProcessEnvironment

} // namespace corvask
