// The fixed tables of render targets that the drawer keeps (texts, sprites,
// turned sprites and fills at their drawn size): how a target is drawn, how
// an entry is emptied and which entry a new target takes. Each entry has an in_use flag, the frame that last drew
// from it and the texture it owns (null when it has none).
#pragma once

#include <SDL3/SDL_render.h>

#include <cstddef>
#include <cstdint>

// A new w x h render target (ARGB8888, drawn with the given blend mode),
// filled by draw() while it is the renderer's target, which returns false
// when a step failed. The previous target, the draw colour and the draw
// blend mode are as they were afterwards. Null, with nothing left behind,
// when the texture cannot be made or a step failed.
// With `format`, a target of that pixel format instead.
template <typename Draw>
SDL_Texture* gfx_target_render(SDL_Renderer* renderer, int32_t w, int32_t h, SDL_BlendMode blend, Draw draw,
                               SDL_PixelFormat format = SDL_PIXELFORMAT_ARGB8888) {
    SDL_Texture* const texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
    if (texture == nullptr) return nullptr;
    SDL_SetTextureBlendMode(texture, blend);
    SDL_Texture* const previous = SDL_GetRenderTarget(renderer);
    SDL_FColor colour{};
    SDL_GetRenderDrawColorFloat(renderer, &colour.r, &colour.g, &colour.b, &colour.a);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetRenderDrawBlendMode(renderer, &mode);
    bool ok = SDL_SetRenderTarget(renderer, texture);
    if (ok) {
        ok = draw();
        ok = SDL_SetRenderTarget(renderer, previous) && ok;
    }
    SDL_SetRenderDrawColorFloat(renderer, colour.r, colour.g, colour.b, colour.a);
    SDL_SetRenderDrawBlendMode(renderer, mode);
    if (!ok) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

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
