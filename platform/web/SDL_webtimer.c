/* SDL_webtimer.c — SDL's clock on the web page: milliseconds since start-up from the page's
 * high-resolution clock, and a delay that gives the browser the time.
 *
 * The game runs as one long main function; emscripten's ASYNCIFY turns emscripten_sleep into a
 * return to the browser's event loop, which paints the canvas, delivers the keys and pulls the
 * sound, and resumes the game when the time is up. Without threads SDL has no timer callbacks.
 *
 * While the page is hidden (the page calls pax_web_pause) the clock stands still and a delay
 * does not return: the game waits on a promise, costing nothing, and goes on from the same
 * frame when the page shows again, as if no time had passed.
 */
#include "SDL_config.h"

#include "SDL_timer.h"
#include "../SDL_timer_c.h"

#include <emscripten.h>

static double start;
static double hiddenSince;  /* the page's clock when it was hidden, while it is */
static double hiddenFor;    /* the time the page has been hidden in all */
static int hidden, hides;

/* The clock in ms, with the time hidden left out. */
static double now(void)
{
	return (hidden ? hiddenSince : emscripten_get_now()) - start - hiddenFor;
}

/* Waits, without a timer, until the page shows again (pax_web_pause(0) resolves it). */
EM_ASYNC_JS(void, web_wait_shown, (void), {
	await new Promise((resolve) => { Module.paxShown = resolve; });
});

EM_JS(void, web_shown, (void), {
	const shown = Module.paxShown;
	Module.paxShown = null;
	if (shown)
		shown();
});

/* The page is hidden (1) or shows again (0). */
EMSCRIPTEN_KEEPALIVE void pax_web_pause(int hide)
{
	if (hide && !hidden) {
		hiddenSince = emscripten_get_now();
		hidden = 1;
		hides++;
	} else if (!hide && hidden) {
		hiddenFor += emscripten_get_now() - hiddenSince;
		hidden = 0;
		web_shown();
	}
}

void SDL_StartTicks(void)
{
	start = emscripten_get_now();
	if (hidden)
		hiddenSince = start;
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)now();
}

/* Sleeps in the browser: the page lives while the game waits. A delay the page was hidden in
 * waits until it shows, then sleeps what is left of it on the clock. */
void SDL_Delay(Uint32 ms)
{
	int seen = hides;
	double end = now() + ms;
	emscripten_sleep(ms);
	while (hidden || seen != hides) {
		if (hidden)
			web_wait_shown();
		seen = hides;
		double left = end - now();
		if (left >= 1)
			emscripten_sleep((unsigned)left);
	}
}

/* Timer callbacks need a thread of their own; the page has none. */
int SDL_SYS_TimerInit(void)
{
	SDL_SetError("no timer callbacks on the web page");
	return -1;
}

void SDL_SYS_TimerQuit(void)
{
}

int SDL_SYS_StartTimer(void)
{
	SDL_SetError("no timer callbacks on the web page");
	return -1;
}

void SDL_SYS_StopTimer(void)
{
}
