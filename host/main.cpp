// Process entry.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL_main.h>

#include "host/guest_api/entry_table.h"
#include "host/host_main.h"

// The one place that names the game: its entry table is handed to the host,
// which reaches the game through nothing else.
int main(int argc, char** argv) {
    SDL_SetMainReady();
    return host_main(argc, argv, guest_entry_table());
}
