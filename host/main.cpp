// Process entry.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "host/host_main.h"

int main(int argc, char** argv) {
    SDL_SetMainReady();
    return host_main(argc, argv);
}
