#include "app/views/review/review_commands.h"

#include "app/model/user_defaults.h"

#include <QSettings>

namespace corvask {

namespace {

const QString wrapKey = QStringLiteral("wrapLines");

} // namespace

ReviewCommands& ReviewCommands::shared() {
    static ReviewCommands commands;
    return commands;
}

bool ReviewCommands::wrapLines() const {
    return QSettings(UserDefaults::fileName(), QSettings::IniFormat).value(wrapKey, true).toBool();
}

void ReviewCommands::setWrapLines(bool wrap) {
    const bool was = wrapLines();
    QSettings(UserDefaults::fileName(), QSettings::IniFormat).setValue(wrapKey, wrap);
    if (was != wrap) Q_EMIT wrapLinesChanged(wrap);
}

} // namespace corvask
