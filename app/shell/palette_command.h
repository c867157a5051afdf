#pragma once

#include "app/ui/key_chords.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace corvask {

class RepositoryModel;

// One command of the palette: its title (also its identity and what the recents store), the chord
// shown beside it, whether it can run now, and what it does.
struct PaletteCommand {
    QString title;
    std::optional<ChordId> chord;
    std::function<bool(const RepositoryModel& model)> isAvailable;
    std::function<void(RepositoryModel& model)> run;

    // The chord as the desktop writes it; empty without one.
    QString keys() const;

    // The fixed commands, in the order the palette lists them; built once.
    static const QList<PaletteCommand>& all();
};

// Starts an operation of the model on the main thread and returns at once; its result is dropped.
void startMainActorTask(RepositoryModel& model,
                        const std::function<QCoro::Task<>(RepositoryModel& model)>& operation);

} // namespace corvask
