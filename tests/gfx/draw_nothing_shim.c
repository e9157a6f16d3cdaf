/* Preloaded into the executable by render_selftest_test.sh to stand for a
 * graphics driver that accepts every draw and puts nothing on the target:
 * filled rectangles report success and draw nothing. */
#include <stdbool.h>

typedef struct SDL_Renderer SDL_Renderer;
typedef struct SDL_FRect SDL_FRect;

bool SDL_RenderFillRect(SDL_Renderer *renderer, const SDL_FRect *rect) {
    (void)renderer;
    (void)rect;
    return true;
}
