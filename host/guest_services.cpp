#include "host/guest_services.h"

int32_t guest_load_font(NameKey, int32_t) { return 0; }
float guest_measure_text(int32_t, NameKey) { return 0.0f; }
int32_t guest_request_sprite(NameKey, int32_t, int32_t, NameKey, int32_t, int32_t) { return 0; }
int32_t guest_request_label(NameKey, int32_t, int32_t, int32_t, NameKey) { return 0; }
void guest_copy_text(NameKey, int32_t, NameKey, int32_t, int32_t) {}
int32_t guest_pref_read_text(NameKey, NameKey, NameKey, int32_t) { return -1; }
int32_t guest_pref_read_int(NameKey, NameKey, int32_t fallback) { return fallback; }
int32_t guest_pref_write_text(NameKey, NameKey, NameKey, int32_t) { return 0; }
int32_t guest_pref_write_int(NameKey, NameKey, int32_t) { return 0; }
int32_t record_get_i32(NameKey, int32_t, const char*) { return 0; }
void record_set_i32(NameKey, int32_t, int32_t, const char*, int32_t) {}
void record_set_f32(NameKey, int32_t, int32_t, const char*, float) {}
int32_t store_ascii_bytes(NameKey, const uint8_t*, int32_t, int32_t) { return -1; }
int32_t utf8_is_valid(const uint8_t*, int32_t) { return 0; }
