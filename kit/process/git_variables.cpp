/*
 * Strips from an environment the variables that bind git to a repository: a fixed list is removed
 * by exact name, numbered settings by prefix. The map is taken by value, so the caller's own stays
 * as it was.
 */
#include "kit/process/git_variables.h"

namespace corvask::GitVariables {

const QStringList& local() {
    static const QStringList names{
        QStringLiteral("GIT_ALTERNATE_OBJECT_DIRECTORIES"),
        QStringLiteral("GIT_CONFIG"),
        QStringLiteral("GIT_CONFIG_PARAMETERS"),
        QStringLiteral("GIT_CONFIG_COUNT"),
        QStringLiteral("GIT_OBJECT_DIRECTORY"),
        QStringLiteral("GIT_DIR"),
        QStringLiteral("GIT_WORK_TREE"),
        QStringLiteral("GIT_IMPLICIT_WORK_TREE"),
        QStringLiteral("GIT_GRAFT_FILE"),
        QStringLiteral("GIT_INDEX_FILE"),
        QStringLiteral("GIT_NO_REPLACE_OBJECTS"),
        QStringLiteral("GIT_REPLACE_REF_BASE"),
        QStringLiteral("GIT_PREFIX"),
        QStringLiteral("GIT_INTERNAL_SUPER_PREFIX"),
        QStringLiteral("GIT_SHALLOW_FILE"),
        QStringLiteral("GIT_COMMON_DIR"),
    };
    return names;
}

Environment withoutLocal(Environment environment) {
    for (const QString& name : local())
        environment.remove(name);
    // The number at the end of these names is open (GIT_CONFIG_KEY_0, GIT_CONFIG_KEY_1), so no
    // list can name them. Erasing invalidates the iterator, so the loop goes on from the one that
    // erase() returns.
    for (auto it = environment.begin(); it != environment.end();) {
        if (it.key().startsWith(QLatin1String("GIT_CONFIG_KEY_")) ||
            it.key().startsWith(QLatin1String("GIT_CONFIG_VALUE_")))
            it = environment.erase(it);
        else
            ++it;
    }
    return environment;
}

} // namespace corvask::GitVariables
