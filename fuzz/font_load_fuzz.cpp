// Font files come from the asset root, which anyone can change: any bytes
// named as a font must load and bake without fault, or be refused. Each
// input goes through the game's own loader, from a file, at a body and a
// heading size at once (both bake from one copy of the file); what loads is
// measured and laid out, and once the heading size is released the body
// size is baked again from that copy and used again before it goes too.
#include <SDL3/SDL_log.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/cached_text.h"
#include "gfx/fonts.h"
#include "gfx/gfx_init.h"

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
    const int32_t body = kavrin_load_font("font.ttf", 18);
    const int32_t heading = kavrin_load_font("font.ttf", 60);
    use(body);
    use(heading);
    kavrin_gfx_release_font(heading);
    gfx_fonts_mark_rebuild();
    use(body);
    kavrin_gfx_release_font(body);
    gfx_clear_text_cache();
    return 0;
}
