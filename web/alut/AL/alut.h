/* The four ALUT calls the game makes, for the browser build, where ALUT itself does not
 * exist: web/alut/Alut.cpp defines them over the page's OpenAL (WebAudio.cpp). Only files in the
 * sound generator's own format load; anything else leaves the data null, as ALUT does. */
#ifndef ZV_WEB_ALUT_H
#define ZV_WEB_ALUT_H

#include <AL/al.h>
#include <AL/alc.h>

#ifdef __cplusplus
extern "C" {
#endif

ALboolean alutInit(int* argcp, char** argv);
ALboolean alutExit(void);
void alutLoadWAVFile(ALbyte* fileName, ALenum* format, ALvoid** data, ALsizei* size, ALsizei* frequency,
                     ALboolean* loop);
void alutUnloadWAV(ALenum format, ALvoid* data, ALsizei size, ALsizei frequency);

#ifdef __cplusplus
}
#endif

#endif
