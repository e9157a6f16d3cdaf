// Sprite runs: the one sprite writer, its record-level form and single
// sprites.
//
// A run is a group of instances that must appear together (the flock, one
// HUD number): its order entry is appended only at commit, so a run that is
// refused part-way leaves nothing behind in the picture.
#include "gfx/contract/render_contract.h"
#include "guest_runtime/maths.h"
#include "guest_runtime/state_globals.h"
#include "guest_runtime/writer/command_writer.h"
#include "host/guest_api/registry_api.h"

namespace {

int32_t& header(int32_t word) { return gfx_cmd_i32[word]; }

bool is_open_token(int32_t token) { return token > 0 && token == gfx_sprite_writer_token; }

void close_run() { gfx_sprite_writer_token = 0; }

NameKey token_key(NameKey record) { return name_key_continue(record, ".token"); }

}  // namespace

int32_t gfx_sprite_writer_begin(int32_t capacity, int32_t clip, int32_t material, int32_t blend,
                                int32_t filter, int32_t pass, int32_t flags) {
    const int32_t start = header(GFX_HDR_INSTANCE_COUNT);
    const int32_t runs = header(GFX_HDR_RUN_COUNT);
    const int32_t order = header(GFX_HDR_ORDER_COUNT);
    const bool refused = capacity <= 0 || gfx_sprite_writer_token != 0 || start < 0 ||
                         start > GFX_MAX_INSTANCES || capacity > GFX_MAX_INSTANCES - start ||
                         runs < 0 || runs >= GFX_MAX_RUNS || order < 0 || order >= GFX_MAX_ORDER ||
                         clip < -1 || material != 0 || blend != 0 || filter != 0 || pass != 0 ||
                         flags != 0;
    if (refused) {
        if (capacity > 0) {
            header(GFX_HDR_INSTANCES_REFUSED) = wrap_add_i32(header(GFX_HDR_INSTANCES_REFUSED), capacity);
            header(GFX_HDR_RUN_BEGINS_REFUSED) = wrap_add_i32(header(GFX_HDR_RUN_BEGINS_REFUSED), 1);
        }
        return 0;
    }
    gfx_sprite_writer_next_token = wrap_add_i32(gfx_sprite_writer_next_token, 1);
    if (gfx_sprite_writer_next_token <= 0) gfx_sprite_writer_next_token = 1;
    gfx_sprite_writer_token = gfx_sprite_writer_next_token;
    gfx_sprite_writer_start = start;
    gfx_sprite_writer_capacity = capacity;
    gfx_sprite_writer_written = 0;
    gfx_sprite_writer_clip = clip;
    gfx_sprite_writer_material = material;
    gfx_sprite_writer_blend = blend;
    gfx_sprite_writer_filter = filter;
    gfx_sprite_writer_pass = pass;
    gfx_sprite_writer_flags = flags;
    return gfx_sprite_writer_token;
}

int32_t gfx_sprite_writer_add(int32_t token, int32_t handle, int32_t colour, int32_t reserved,
                              float x, float y, float w, float h, float source_x, float source_y,
                              float source_w, float source_h, float origin_x, float origin_y,
                              float scale_x, float scale_y, float rotation) {
    const int32_t written = gfx_sprite_writer_written;
    // Plain comparisons: a NaN passes them here and is rejected by the
    // host's validation of the whole frame.
    const bool refused = !is_open_token(token) || written < 0 ||
                         written >= gfx_sprite_writer_capacity || handle == 0 || reserved != 0 ||
                         w <= 0.0f || h <= 0.0f || source_x < 0.0f || source_y < 0.0f ||
                         source_w < 0.0f || source_h < 0.0f ||
                         ((source_w == 0.0f) != (source_h == 0.0f)) || scale_x == 0.0f ||
                         scale_y == 0.0f;
    if (refused) return 0;
    const int32_t k = gfx_sprite_writer_start + written;
    int32_t* const words = &gfx_cmd_i32[gfx_instance_i32(k)];
    words[GFX_INSTANCE_HANDLE] = handle;
    words[GFX_INSTANCE_COLOUR] = colour;
    words[GFX_INSTANCE_RESERVED] = reserved;
    float* const f = &gfx_cmd_f32[gfx_instance_f32(k)];
    f[GFX_INSTANCE_X] = x;
    f[GFX_INSTANCE_Y] = y;
    f[GFX_INSTANCE_W] = w;
    f[GFX_INSTANCE_H] = h;
    f[GFX_INSTANCE_SRC_X] = source_x;
    f[GFX_INSTANCE_SRC_Y] = source_y;
    f[GFX_INSTANCE_SRC_W] = source_w;
    f[GFX_INSTANCE_SRC_H] = source_h;
    f[GFX_INSTANCE_ORIGIN_X] = origin_x;
    f[GFX_INSTANCE_ORIGIN_Y] = origin_y;
    f[GFX_INSTANCE_SCALE_X] = scale_x;
    f[GFX_INSTANCE_SCALE_Y] = scale_y;
    f[GFX_INSTANCE_ROTATION] = rotation;
    gfx_sprite_writer_written = written + 1;
    return 1;
}

int32_t gfx_sprite_writer_commit(int32_t token, int32_t count) {
    if (!is_open_token(token) || count < 0 || count > gfx_sprite_writer_written) return 0;
    if (count == 0) {
        close_run();
        return 1;
    }
    const int32_t runs = header(GFX_HDR_RUN_COUNT);
    const int32_t order = header(GFX_HDR_ORDER_COUNT);
    // Other draw calls made while the run was open may have used the last
    // run or order slot. The run then stays open, so that frame end discards
    // the whole frame instead of showing it without the run.
    if (runs < 0 || runs >= GFX_MAX_RUNS || order < 0 || order >= GFX_MAX_ORDER) return 0;
    int32_t* const run = &gfx_cmd_i32[gfx_run_i32(runs)];
    run[GFX_RUN_FIRST] = gfx_sprite_writer_start;
    run[GFX_RUN_COUNT] = count;
    run[GFX_RUN_CLIP] = gfx_sprite_writer_clip;
    run[GFX_RUN_MATERIAL] = gfx_sprite_writer_material;
    run[GFX_RUN_BLEND] = gfx_sprite_writer_blend;
    run[GFX_RUN_FILTER] = gfx_sprite_writer_filter;
    run[GFX_RUN_PASS] = gfx_sprite_writer_pass;
    run[GFX_RUN_FLAGS] = gfx_sprite_writer_flags;
    gfx_cmd_i32[gfx_order_i32(order)] = gfx_order_entry(ORDER_SPRITE_RUN, runs);
    // Instances added beyond count are left behind and overwritten by the
    // next run.
    header(GFX_HDR_INSTANCE_COUNT) = gfx_sprite_writer_start + count;
    header(GFX_HDR_RUN_COUNT) = runs + 1;
    header(GFX_HDR_ORDER_COUNT) = order + 1;
    close_run();
    return 1;
}

int32_t gfx_sprite_writer_abort(int32_t token) {
    if (!is_open_token(token)) return 0;
    close_run();
    return 1;
}

int32_t sprite_writer_begin(NameKey record, int32_t, int32_t, int32_t capacity, int32_t clip,
                            int32_t material, int32_t blend, int32_t filter, int32_t pass,
                            int32_t flags) {
    const NameKey key = token_key(record);
    registry_set_i32(key, gfx_sprite_writer_begin(capacity, clip, material, blend, filter, pass, flags));
    return registry_i32(key) > 0 ? 1 : 0;
}

int32_t sprite_writer_add(NameKey record, int32_t, int32_t, int32_t handle, int32_t colour,
                          int32_t reserved, float x, float y, float w, float h, float source_x,
                          float source_y, float source_w, float source_h, float origin_x,
                          float origin_y, float scale_x, float scale_y, float rotation) {
    return gfx_sprite_writer_add(registry_i32(token_key(record)), handle, colour, reserved, x, y, w,
                                 h, source_x, source_y, source_w, source_h, origin_x, origin_y,
                                 scale_x, scale_y, rotation);
}

int32_t sprite_writer_commit(NameKey record, int32_t, int32_t, int32_t instances) {
    const NameKey key = token_key(record);
    const int32_t result = gfx_sprite_writer_commit(registry_i32(key), instances);
    if (result == 1) registry_set_i32(key, 0);
    return result;
}

int32_t sprite_writer_abort(NameKey record, int32_t, int32_t) {
    const NameKey key = token_key(record);
    const int32_t result = gfx_sprite_writer_abort(registry_i32(key));
    if (result == 1) registry_set_i32(key, 0);
    return result;
}

void gfx_draw_sprite(int32_t handle, float x, float y, float w, float h, float source_x,
                     float source_y, float source_w, float source_h, float origin_x,
                     float origin_y, float scale_x, float scale_y, float rotation, int32_t colour) {
    // A refused begin has already counted this sprite (capacity 1, one
    // refused begin).
    const int32_t token = gfx_sprite_writer_begin(1, -1, 0, 0, 0, 0, 0);
    if (token == 0) return;
    if (gfx_sprite_writer_add(token, handle, colour, 0, x, y, w, h, source_x, source_y, source_w,
                              source_h, origin_x, origin_y, scale_x, scale_y, rotation) == 1) {
        // Never refused: the begin checked the run table and the order list
        // and nothing was appended since.
        gfx_sprite_writer_commit(token, 1);
    } else {
        gfx_sprite_writer_abort(token);
    }
}

void gfx_draw_sprite_centered(int32_t handle, float x, float y, float w, float h, int32_t rotation,
                              int32_t alpha) {
    // White with the given alpha: 0xFFFFFF00 | alpha, which as an i32 is
    // alpha - 256.
    const int32_t colour = clamp_i32(alpha, 0, 255) - 256;
    gfx_draw_sprite(handle, x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, w * 0.5f, h * 0.5f, 1.0f, 1.0f,
                    static_cast<float>(rotation), colour);
}
