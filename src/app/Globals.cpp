// The game's long-lived global objects. They are defined together in this one
// file because C++ constructs globals in definition order within a file only:
// the screen list, then the sound bank, then the session (destroyed in reverse).
#include "actors/Alien.h"
#include "session/GameSession.h"
#include "app/ScreenList.h"
#include "app/ScreenState.h"
#include "sound/SoundBank.h"

ScreenList screenList;
SoundBank soundBank;
GameSession session;
ScreenState screenState = ScreenState::Title;

std::uint8_t attackingCount = 0;
