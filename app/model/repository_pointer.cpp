/*
 * Keeps the conversions between the state and QObject here, where the full class is known, so the
 * header needs only a declaration.
 */
#include "app/model/repository_pointer.h"

#include "app/model/repository_state.h"

namespace corvask {

RepositoryPointer::RepositoryPointer(RepositoryState* state) : m_state(state) {}

RepositoryState* RepositoryPointer::data() const {
    return static_cast<RepositoryState*>(m_state.data());
}

} // namespace corvask
