// What the desktop's quitting and window need of its world-table client (the rest is in
// Platform.h).
#pragma once

namespace platform {

// Waits a few seconds at most for the scores still on their way to the table.
void waitForTableSubmissions();

// Whether the player named a world table (--server): its games are then played on the one
// field ranked games are played on.
bool playsForTable();

}  // namespace platform
