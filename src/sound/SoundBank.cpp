// Placeholder: filled in by the sound work.
#include "sound/SoundBank.h"

SoundBank::~SoundBank() = default;
void SoundBank::loadAll(int*, char**) {}
void SoundBank::play(SoundId, bool) {}
void SoundBank::stop(SoundId) {}
bool SoundBank::isPlaying(SoundId) const { return false; }
const char* SoundBank::soundPath(SoundId) { return ""; }
const LoadedSound* SoundBank::find(SoundId) const { return nullptr; }
std::unique_ptr<LoadedSound> SoundBank::loadSound(SoundId) { return nullptr; }
