/* SDL_webtimer.c — SDL's clock on the web page: milliseconds since start-up from the page's
 * high-resolution clock, and a delay that gives the browser the time.
 *
 * The game runs as one long main function; emscripten's ASYNCIFY turns emscripten_sleep into a
 * return to the browser's event loop, which paints the canvas, delivers the keys and pulls the
 * sound, and resumes the game when the time is up. Without threads SDL has no timer callbacks.
 */
#include "SDL_config.h"

#include "SDL_timer.h"
#include "../SDL_timer_c.h"

#include <emscripten.h>

static double start;

void SDL_StartTicks(void)
{
	start = emscripten_get_now();
}

Uint32 SDL_GetTicks(void)
{
	return (Uint32)(emscripten_get_now() - start);
}

/* Sleeps in the browser: the page lives while the game waits. */
void SDL_Delay(Uint32 ms)
{
	emscripten_sleep(ms);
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
