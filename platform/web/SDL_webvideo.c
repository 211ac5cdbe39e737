/* SDL_webvideo.c — SDL's video driver for the web page: the screen is a canvas, the keys are
 * the page's.
 *
 * The mode's pixels live in memory as on the dummy driver; every update copies the whole screen,
 * 5-6-5 pixels widened to 8 bits per channel (the top bits repeated into the low ones, so white
 * stays white), into the canvas. The page (index.html) hands its key presses to
 * pax_web_key; the driver keeps them in order and gives them to SDL's queue when the game polls.
 */
#include "SDL_config.h"

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "../SDL_sysvideo.h"
#include "../SDL_pixels_c.h"
#include "../../events/SDL_events_c.h"

/* The driver functions name their device "this", as SDL's own drivers do. */
#undef _THIS
#define _THIS SDL_VideoDevice *this

#include <emscripten.h>

#define WEBVID_DRIVER_NAME "web"
#define KEY_QUEUE 256

struct SDL_PrivateVideoData {
	Uint16 *buffer;
	Uint8 *rgba;
	int w, h;
};

/* Keys pressed and released on the page, oldest first. */
static struct {
	int sym, down;
} keys[KEY_QUEUE];
static int keyHead, keyCount;

/* The canvas takes the mode's size; the page scales it to the window. */
EM_JS(void, web_canvas_size, (int w, int h), {
	if (Module.paxCanvasSize)
		Module.paxCanvasSize(w, h);
});

/* Puts w x h RGBA pixels on the canvas. */
EM_JS(void, web_canvas_show, (const Uint8 *rgba, int w, int h), {
	if (Module.paxCanvasShow)
		Module.paxCanvasShow(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h);
});

/* A key of the page, in SDL's key numbers: queued for the game's next poll. A key arriving with
 * the queue full is dropped, as a full SDL queue drops events. */
EMSCRIPTEN_KEEPALIVE void pax_web_key(int sym, int down)
{
	if (keyCount == KEY_QUEUE || sym <= SDLK_UNKNOWN || sym >= SDLK_LAST)
		return;
	keys[(keyHead + keyCount) % KEY_QUEUE].sym = sym;
	keys[(keyHead + keyCount) % KEY_QUEUE].down = down != 0;
	keyCount++;
}

/* Keys pressed since the last picture was shown. */
static Uint8 pressedThisFrame[SDLK_LAST];

/* Gives the queued keys to SDL. A key let go before a picture was shown since it was pressed
 * is held back, with everything after it, until the next picture: the game reads its keys as
 * levels once per frame, and a press shorter than a frame (a page script's press, a tap during
 * a slow frame) would otherwise set and clear its flag unseen. */
static void WEB_PumpEvents(_THIS)
{
	while (keyCount) {
		int sym = keys[keyHead].sym, down = keys[keyHead].down;
		if (!down && pressedThisFrame[sym])
			break;
		SDL_keysym keysym;
		SDL_memset(&keysym, 0, sizeof keysym);
		keysym.sym = (SDLKey)sym;
		SDL_PrivateKeyboard(down ? SDL_PRESSED : SDL_RELEASED, &keysym);
		if (down)
			pressedThisFrame[sym] = 1;
		keyHead = (keyHead + 1) % KEY_QUEUE;
		keyCount--;
	}
}

static void WEB_InitOSKeymap(_THIS)
{
}

static int WEB_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	vformat->BitsPerPixel = 16;
	vformat->BytesPerPixel = 2;
	return 0;
}

static SDL_Rect **WEB_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	return (format->BitsPerPixel == 16) ? (SDL_Rect **)-1 : NULL;
}

/* A 16-bit mode of any size: its pixels in memory, the canvas of the same size. */
static SDL_Surface *WEB_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp, Uint32 flags)
{
	struct SDL_PrivateVideoData *v = this->hidden;
	if (bpp != 16) {
		SDL_SetError("the web page's screen has 16 bits per pixel");
		return NULL;
	}
	SDL_free(v->buffer);
	SDL_free(v->rgba);
	v->buffer = SDL_calloc((size_t)width * height, 2);
	v->rgba = SDL_malloc((size_t)width * height * 4);
	if (!v->buffer || !v->rgba) {
		SDL_free(v->buffer);
		SDL_free(v->rgba);
		v->buffer = NULL;
		v->rgba = NULL;
		SDL_OutOfMemory();
		return NULL;
	}
	if (!SDL_ReallocFormat(current, 16, 0xF800, 0x07E0, 0x001F, 0)) {
		SDL_SetError("Couldn't allocate new pixel format for requested mode");
		return NULL;
	}
	current->flags = flags & SDL_FULLSCREEN;
	v->w = current->w = width;
	v->h = current->h = height;
	current->pitch = (Uint16)(width * 2);
	current->pixels = v->buffer;
	web_canvas_size(width, height);
	return current;
}

static int WEB_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	return -1;
}

static void WEB_FreeHWSurface(_THIS, SDL_Surface *surface)
{
}

static int WEB_LockHWSurface(_THIS, SDL_Surface *surface)
{
	return 0;
}

static void WEB_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
}

/* Shows the whole screen, whatever part changed. */
static void WEB_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
	struct SDL_PrivateVideoData *v = this->hidden;
	if (!v->buffer)
		return;
	int n = v->w * v->h;
	for (int i = 0; i < n; i++) {
		Uint16 p = v->buffer[i];
		Uint8 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
		v->rgba[4 * i] = (Uint8)(r << 3 | r >> 2);
		v->rgba[4 * i + 1] = (Uint8)(g << 2 | g >> 4);
		v->rgba[4 * i + 2] = (Uint8)(b << 3 | b >> 2);
		v->rgba[4 * i + 3] = 255;
	}
	web_canvas_show(v->rgba, v->w, v->h);
	SDL_memset(pressedThisFrame, 0, sizeof pressedThisFrame);
}

static int WEB_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	return 1;
}

/* The canvas keeps the last picture shown. */
static void WEB_VideoQuit(_THIS)
{
	SDL_free(this->hidden->rgba);
	this->hidden->rgba = NULL;
	if (this->screen && this->screen->pixels) {
		SDL_free(this->screen->pixels);
		this->screen->pixels = NULL;
	}
	this->hidden->buffer = NULL;
}

/* Chosen unless SDL_VIDEODRIVER names another driver. */
static int WEB_Available(void)
{
	const char *envr = SDL_getenv("SDL_VIDEODRIVER");
	return !envr || !*envr || SDL_strcmp(envr, WEBVID_DRIVER_NAME) == 0;
}

static void WEB_DeleteDevice(SDL_VideoDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_VideoDevice *WEB_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = SDL_calloc(1, sizeof *device);
	if (device)
		device->hidden = SDL_calloc(1, sizeof *device->hidden);
	if (!device || !device->hidden) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	device->VideoInit = WEB_VideoInit;
	device->ListModes = WEB_ListModes;
	device->SetVideoMode = WEB_SetVideoMode;
	device->SetColors = WEB_SetColors;
	device->UpdateRects = WEB_UpdateRects;
	device->VideoQuit = WEB_VideoQuit;
	device->AllocHWSurface = WEB_AllocHWSurface;
	device->LockHWSurface = WEB_LockHWSurface;
	device->UnlockHWSurface = WEB_UnlockHWSurface;
	device->FreeHWSurface = WEB_FreeHWSurface;
	device->InitOSKeymap = WEB_InitOSKeymap;
	device->PumpEvents = WEB_PumpEvents;
	device->free = WEB_DeleteDevice;
	return device;
}

VideoBootStrap WEB_bootstrap = {
	WEBVID_DRIVER_NAME, "the web page's canvas",
	WEB_Available, WEB_CreateDevice
};
