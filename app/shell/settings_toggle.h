#pragma once

#include <QString>

class QWidget;

namespace corvask {

class Preferences;

// A boolean preference as a settings toggle: its getter, its setter and its signal.
struct TogglePreference {
    bool (Preferences::*get)() const;
    void (Preferences::*set)(bool);
    void (Preferences::*changed)();
};

// A settings check box with a wrapping text, bound to a preference: it shows the stored value,
// stores a toggle at once and follows a change made anywhere else. The box gets `objectName`.
QWidget* settingsToggle(const QString& objectName, const QString& text, TogglePreference preference,
                        QWidget* parent);

} // namespace corvask
