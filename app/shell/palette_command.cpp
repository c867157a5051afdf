/*
 * Builds the palette's rows from the command registry on first use and keeps that one list, whose
 * closures look their command up again by id when called.
 */
#include "app/shell/palette_command.h"

#include "app/shell/command_registry.h"
#include "app/ui/key_chords.h"

namespace corvask {

QString PaletteCommand::keys() const {
    return chord ? KeyChords::text(*chord) : QString();
}

const QList<PaletteCommand>& PaletteCommand::all() {
    static const QList<PaletteCommand> rows = [] {
        QList<PaletteCommand> made;
        for (const ActionId id : CommandRegistry::paletteOrder()) {
            const Command& command = CommandRegistry::command(id);
            // The closures hold the id alone and get the model at each call, so one list serves
            // different repositories.
            made.append({command.titleInPalette(), command.chord,
                         [id](RepositoryModel& model) {
                             return CommandRegistry::isEnabled(id, {&model, {}});
                         },
                         [id](RepositoryModel& model) {
                             CommandRegistry::command(id).run({&model, {}});
                         }});
        }
        return made;
    }();
    return rows;
}

} // namespace corvask
