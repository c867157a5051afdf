/*
 * Provides the C string of std::exception from an error's own text.
 */
#include "kit/error.h"

namespace corvask {

const char* Error::what() const noexcept {
    // Held in a member because the returned pointer must outlive this call; the next call replaces
    // it.
    whatText = errorDescription().toUtf8();
    return whatText.constData();
}

} // namespace corvask
