#pragma once

#include <qcoro/qcorotask.h>

namespace corvask {

class CorvaskApp;
class RepositoryModel;

// The program's own operations behind the File menu's repository items.
namespace AppCommands {

QCoro::Task<> newRepository(CorvaskApp* app);
QCoro::Task<> openRepository(CorvaskApp* app);
void cloneRepository(CorvaskApp* app);
// Applies a patch to the repository, read again when the item is chosen.
QCoro::Task<> applyPatch(RepositoryModel* model);
bool canApplyPatch(const RepositoryModel* model);
// Closes the repository's active session, asking first while it runs; true when there was one.
bool closeSession(RepositoryModel* model);

} // namespace AppCommands

} // namespace corvask
