/* SDL_webaudio.c — SDL's audio driver for the web page: WebAudio pulls the sound.
 *
 * There is no audio thread of SDL's. The page (audio.js) asks for one block of SDL's size
 * whenever its player needs more (pax_web_audio_pull), and the driver runs SDL's callback for
 * it then, on the page's main thread; the game is never inside the mixer at that moment, since
 * the page only gets control back while the game waits. The player is an AudioWorklet on the
 * browser's audio thread, which the blocks are sent to, or where the browser has none a
 * ScriptProcessorNode. Browsers start sound only after the user did something: the page makes
 * its player at the first key, touch or click, and until then nothing pulls.
 */
#include "SDL_config.h"

#include "SDL_audio.h"
#include "../SDL_audiomem.h"
#include "../SDL_audio_c.h"
#include "../SDL_sysaudio.h"

/* The driver functions name their device "this", as SDL's own drivers do. */
#undef _THIS
#define _THIS SDL_AudioDevice *this

#include <emscripten.h>

#define WEBAUD_DRIVER_NAME "web"

struct SDL_PrivateAudioData {
	Uint8 *mixbuf;
	SDL_AudioSpec *format; /* the device's own description, as SDL handed it to the open */
};

/* Opens the page's sound: frames at freq per second, in channels, pulled in blocks of samples
 * frames. 0 when the browser has no WebAudio. */
EM_JS(int, web_audio_open, (int freq, int channels, int samples), {
	return Module.paxAudioOpen ? Module.paxAudioOpen(freq, channels, samples) : 0;
});

EM_JS(void, web_audio_close, (void), {
	if (Module.paxAudioClose)
		Module.paxAudioClose();
});

/* One block of sound for the page: SDL's callback fills it (converted when SDL converts),
 * silence while paused. Null when no device is open. */
EMSCRIPTEN_KEEPALIVE Uint8 *pax_web_audio_pull(void)
{
	SDL_AudioDevice *audio = current_audio;
	if (!audio || !audio->enabled || !audio->hidden || !audio->hidden->mixbuf || !audio->hidden->format)
		return NULL;
	const SDL_AudioSpec *format = audio->hidden->format;
	Uint8 *block = audio->hidden->mixbuf;
	if (audio->paused) {
		SDL_memset(block, format->silence, format->size);
		return block;
	}
	if (audio->convert.needed) {
		SDL_memset(audio->convert.buf, format->silence, audio->convert.len);
		format->callback(format->userdata, audio->convert.buf, audio->convert.len);
		SDL_ConvertAudio(&audio->convert);
		SDL_memcpy(block, audio->convert.buf, audio->convert.len_cvt);
	} else {
		SDL_memset(block, format->silence, format->size);
		format->callback(format->userdata, block, format->size);
	}
	return block;
}

/* Signed 16-bit samples in the machine's order, one or two channels, at the rate asked for. */
static int WEBAUD_OpenAudio(_THIS, SDL_AudioSpec *format)
{
	format->format = AUDIO_S16SYS;
	if (format->channels > 2)
		format->channels = 2;
	SDL_CalculateAudioSpec(format);
	this->hidden->mixbuf = (Uint8 *)SDL_AllocAudioMem(format->size);
	if (!this->hidden->mixbuf) {
		SDL_OutOfMemory();
		return -1;
	}
	if (!web_audio_open(format->freq, format->channels, format->samples)) {
		SDL_FreeAudioMem(this->hidden->mixbuf);
		this->hidden->mixbuf = NULL;
		SDL_SetError("the browser gives no WebAudio");
		return -1;
	}
	this->hidden->format = format;
	/* 1: no audio thread, the page pulls. */
	return 1;
}

static void WEBAUD_CloseAudio(_THIS)
{
	web_audio_close();
	this->hidden->format = NULL;
	if (this->hidden->mixbuf) {
		SDL_FreeAudioMem(this->hidden->mixbuf);
		this->hidden->mixbuf = NULL;
	}
}

/* Chosen unless SDL_AUDIODRIVER names another driver. */
static int WEBAUD_Available(void)
{
	const char *envr = SDL_getenv("SDL_AUDIODRIVER");
	return !envr || !*envr || SDL_strcmp(envr, WEBAUD_DRIVER_NAME) == 0;
}

static void WEBAUD_DeleteDevice(SDL_AudioDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_AudioDevice *WEBAUD_CreateDevice(int devindex)
{
	SDL_AudioDevice *this = SDL_calloc(1, sizeof *this);
	if (this)
		this->hidden = SDL_calloc(1, sizeof *this->hidden);
	if (!this || !this->hidden) {
		SDL_OutOfMemory();
		SDL_free(this);
		return NULL;
	}
	this->OpenAudio = WEBAUD_OpenAudio;
	this->CloseAudio = WEBAUD_CloseAudio;
	this->free = WEBAUD_DeleteDevice;
	return this;
}

AudioBootStrap WEBAUD_bootstrap = {
	WEBAUD_DRIVER_NAME, "the web page's WebAudio",
	WEBAUD_Available, WEBAUD_CreateDevice
};
