#pragma once

#include <mutex>

namespace corvask {

// What sits typed or pasted in a session's prompt and not yet sent, so a request is never typed over
// it. The session keeps it, so the count holds whether or not a view shows the session; the view, the
// key monitor and request delivery update it.
struct PromptDraft {
    // Guards `length` and `lastTyped`; held only around reads and writes of the two, never around a call.
    std::mutex lock;
    int length = 0;    // characters typed or pasted into the prompt and not yet sent
    int lastTyped = 0; // what the key being delivered added to `length`; 0 once the view has handled it
};

} // namespace corvask
