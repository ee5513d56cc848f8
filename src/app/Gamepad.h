// A gamepad plays the game through the keys it already knows: the one table that turns
// a change between two readings into key presses and releases, screen by screen.
#pragma once

#include "app/ScreenState.h"
#include "core/Keys.h"
#include "platform/Pad.h"

// A stick nearer its centre than this counts as resting (worn sticks rest off-centre).
constexpr float kStickDeadZone = 0.5f;

// What the pad's keys reach: the screen they type on and where the keys go.
class PadKeys {
public:
    virtual ~PadKeys() = default;
    virtual ScreenState padScreen() const = 0;
    virtual bool padAtStageReport() const = 0;
    virtual void padKey(unsigned char key) = 0;
    virtual void padSpecial(int key, KeyAction action) = 0;
};

// Where a finger touched the game as the page shows it: its left, middle or right third,
// or a second finger joining one already down. The page keeps track of the fingers.
enum class TouchZone : int { Left = 0, Middle = 1, Right = 2, SecondFinger = 3 };

// Types the keys for a finger coming down (Press) or lifting (Release) in a zone: Enter on
// the title and report, "y" at game over; in play an outer third holds its arrow down
// until the finger lifts, the middle fires and a second finger pauses.
void touchToKeys(TouchZone zone, KeyAction action, PadKeys& keys);

// Types the keys for what changed from `before` to `now`: South fires (Enter on the title
// and report, "y" at game over), East answers "n" at game over, Start pauses (Enter
// elsewhere), and the stick or d-pad steer while held.
void padToKeys(const PadState& before, const PadState& now, PadKeys& keys);
