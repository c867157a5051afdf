#pragma once

namespace corvask {

// Whether a request could be typed into a session now, and if not, why: decided by the session from
// the agent's state that its tab shows, so the notice of a send and the tab never disagree. An agent
// that is at its prompt by its state (the tab reads "Waiting for you") and takes no pasted text is not
// busy but pasteless; a shell with no agent in it takes no request at all.
enum class Readiness { notRunning, agentBusy, noPastes, unsentInput, ready };

} // namespace corvask
