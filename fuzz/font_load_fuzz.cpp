// Font files come from the asset root, which anyone can change: any bytes
// named as a font must load and bake without fault, or be refused. Each
// input goes through the game's own loader, from a file, at the game's body
// size and its five heading sizes at once (all bake from one copy of the
// file), at the least font raster ratio (2/1, every window up to twice the
// logical view), where what loads is measured and laid out; then baked
// again at 8/1, the largest display density the renderer knows (past 7/1
// the largest sizes of the packaged heading font fit no atlas), checked,
// counted and rasterised as at 2/1 but without a renderer to take the
// atlas: uploading four 4096 atlases of a real font took seconds an input
// under the fuzzer's instrumentation, and the upload is SDL's, already
// exercised at 2/1. Once the heading sizes are released the body size is
// baked again from that copy at 2/1 and used again before it goes too.
#include <SDL3/SDL_log.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/ui/fonts.h"
#include "gfx/text/cached_text.h"
#include "gfx/text/fonts.h"
#include "gfx/gfx_init.h"
#include "gfx/device/gfx_state.h"

namespace {

std::string g_font_file;

void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    SDL_SetLogOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
    const char* const tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/font-fuzz-XXXXXX";
    const char* const root = mkdtemp(pattern.data());
    if (root == nullptr || setenv("KAVRIN_ASSET_ROOT", root, 1) != 0 || !gfx_init(320, 180, "font fuzz")) abort();
    g_font_file = std::string(root) + "/font.ttf";
    static const std::string made = root;
    atexit([] {
        remove(g_font_file.c_str());
        remove(made.c_str());
    });
}

// The drawable fit of the game's 1600 by 720 logical view at a font raster
// ratio, as the display metrics give it, and every font marked for a rebake
// as a density change marks them.
void set_ratio(float ratio) {
    DisplayMetrics* const m = &gfx_state()->metrics;
    m->logical_width = 1600;
    m->logical_height = 720;
    m->drawable_fit = GfxRectF{0.0f, 0.0f, 1600.0f * ratio, 720.0f * ratio};
    gfx_fonts_mark_rebuild();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up();
    FILE* const f = fopen(g_font_file.c_str(), "wb");
    if (f == nullptr) abort();
    const bool written = size == 0 || fwrite(data, 1, size, f) == size;
    if (fclose(f) != 0 || !written) abort();
    const auto use = [](int32_t font) {
        if (font == 0) return;
        // Odd metrics may make a width or height negative; never undefined.
        if (!std::isfinite(gfx_text_width(font, "Woldrun 0123 ~{|}"))) abort();
        const int32_t run = gfx_cache_text(font, "Ag\nqy!");
        if (run != 0 && !std::isfinite(gfx_cached_text_height(run))) abort();
    };
    set_ratio(2.0f);
    const int32_t body = kavrin_load_font("font.ttf", kBodyFontSize);
    const int32_t sizes[] = {kHeadingFontSize, kTitleFontSize, kMenuWordmarkFontSize, kMenuPrimaryFontSize,
                             kLoadingWordmarkFontSize};
    int32_t headings[5] = {};
    for (int32_t i = 0; i < 5; ++i) headings[i] = kavrin_load_font("font.ttf", sizes[i]);
    use(body);
    for (const int32_t heading : headings) use(heading);
    SDL_Renderer* const renderer = gfx_state()->renderer;
    gfx_state()->renderer = nullptr;
    set_ratio(8.0f);
    // One pass bakes every size once; without its atlas none is ready.
    if (gfx_prepare_font(body) != 0) abort();
    gfx_state()->renderer = renderer;
    for (const int32_t heading : headings) kavrin_gfx_release_font(heading);
    set_ratio(2.0f);
    use(body);
    kavrin_gfx_release_font(body);
    gfx_clear_text_cache();
    return 0;
}
