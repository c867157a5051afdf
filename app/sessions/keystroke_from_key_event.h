#pragma once

#include "kit/review/draft_tracker.h"

class QKeyEvent;

namespace corvask {

// The draft tracker's view of a key press. Ctrl+Shift and Super chords are the program's own shortcuts
// (the Command key of other systems), so they count as Command; Ctrl letters are read from the key code,
// since the event's text is then a control character.
DraftTracker::Keystroke keystrokeFromKeyEvent(const QKeyEvent& event, bool composing);

} // namespace corvask
