// mixer_log.h — a record of the effects and music the game code in a test binary starts.
//
// Link tests/support/mixer_log.cpp into a test binary: Mix_PlayChannelTimed and Mix_LoadMUS_RW
// are noted and then passed on to SDL_mixer's own; a music is noted by the data file its bytes
// were read from.

#ifndef PAX_MIXER_LOG_H
#define PAX_MIXER_LOG_H

#include <SDL_mixer.h>
#include <string>
#include <vector>

// Forgets what was recorded.
void clearMixerLog();
// The samples given to Mix_PlayChannelTimed since the last clear, with the channel each got.
struct PlayedEffect {
    Mix_Chunk *chunk;
    int channel;
};
const std::vector<PlayedEffect> &playedEffects();
// How many times effect i of soundEffects was started since the last clear.
int timesPlayed(int effect);
// The files music was loaded from since the last clear.
const std::vector<std::string> &loadedMusic();

#endif
