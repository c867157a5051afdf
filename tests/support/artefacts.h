#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace corvask::testing {

// Where a test leaves the pictures a developer looks at: build/<preset>/tests/artefacts/<name>.
inline QString artefactPath(const QString& name) {
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/artefacts");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name;
}

// Grabs the widget as it is drawn now and saves it there.
inline bool saveGrab(QWidget& widget, const QString& name) {
    return widget.grab().save(artefactPath(name));
}

} // namespace corvask::testing
