// nosound.h — playing on without a sound device: with PAXTERON_NOSOUND_FALLBACK=1 an audio
// device that cannot be opened no longer ends the game; SDL's dummy audio driver takes its place
// and the game plays silently.
//
// Only the sound module (sound.cpp) includes this. Nothing here reads or writes game state;
// without the setting none of it runs.

#ifndef PAXTERON_NOSOUND_H
#define PAXTERON_NOSOUND_H

#include <SDL.h>

// Called once the audio device has refused to open. When PAXTERON_NOSOUND_FALLBACK is "1",
// starts SDL's audio afresh with the dummy driver and opens the mixer in the format asked for;
// once it is open, says "no sound device: playing without sound" on standard error and returns
// 1. 0 when the setting is off (unset, empty or "0"; any other value is named in one line on
// standard error and counts as "0") or even the dummy driver cannot be opened.
int openAudioWithoutDevice(int frequency, Uint16 format, int channels, int chunksize);

#endif
