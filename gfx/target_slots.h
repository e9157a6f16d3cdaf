// The fixed tables of render targets that the drawer keeps (texts, sprites
// and fills at their drawn size): how an entry is emptied and which entry a
// new target takes. Each entry has an in_use flag, the frame that last drew
// from it and the texture it owns (null when it has none).
#pragma once

#include <SDL3/SDL_render.h>

#include <cstddef>
#include <cstdint>

// Destroys the entry's texture, if any (one fewer live target), and empties
// the entry.
template <typename Target>
void gfx_target_drop(Target* t, int32_t* live) {
    if (t->texture != nullptr) {
        SDL_DestroyTexture(t->texture);
        *live -= 1;
    }
    *t = Target{};
}

// A free entry, else the one drawn longest ago, emptied.
template <typename Target, size_t N>
Target* gfx_target_take(Target (&table)[N], int32_t* live) {
    Target* oldest = &table[0];
    for (Target& t : table) {
        if (!t.in_use) return &t;
        if (t.frame < oldest->frame) oldest = &t;
    }
    gfx_target_drop(oldest, live);
    return oldest;
}
