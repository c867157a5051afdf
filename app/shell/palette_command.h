#pragma once

#include "app/ui/action_id.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvask {

class RepositoryModel;

// One row of the palette: its title (also its identity and what the recents store), the chord
// shown beside it, whether it can run now, and what it does.
struct PaletteCommand {
    QString title;
    std::optional<ActionId> chord;
    std::function<bool(RepositoryModel& model)> isAvailable;
    std::function<void(RepositoryModel& model)> run;

    // The chord as the desktop writes it; empty without one.
    QString keys() const;

    // The registry's commands the palette lists, in its order; built once.
    static const QList<PaletteCommand>& all();
};

} // namespace corvask
