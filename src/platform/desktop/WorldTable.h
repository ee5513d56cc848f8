// What the desktop's quitting needs of its world-table client (the rest is in Platform.h).
#pragma once

namespace platform {

// Waits a few seconds at most for the scores still on their way to the table.
void waitForTableSubmissions();

}  // namespace platform
