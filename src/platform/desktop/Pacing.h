// How often the desktop draws a frame. The toolkit's idle callback would draw them back to
// back, hundreds a second where the driver has no vertical sync (a replay grows with every
// frame, and a screen that never changes would cost a core). So the desktop asks the driver
// for vertical sync and also posts each redisplay itself on a timer: at the display's pace
// (60 a second when it cannot be known) and never above the 240 a second a replay allows;
// at kStillFps while the screen is still or the window hidden. (platform::paceFrames, in
// Platform.h, starts them.)
#pragma once

namespace platform {

// Frames a second while the game says its screen is still, or the window is hidden.
constexpr int kStillFps = 20;
// Frames a second where the driver gives no vertical sync: the common display's rate.
constexpr int kUnsyncedFps = 60;
// The most frames a second a replay may hold.
constexpr int kMostFps = 240;

// The window was shown (true) or hidden or fully covered (false): the window's status.
void noteWindowShown(bool shown);

}  // namespace platform
