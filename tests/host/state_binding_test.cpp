/*
 * Runs the real bind entry and compares what the registry then holds with the game's globals. It
 * covers the record counts, the starting sizes, the texts and the sharing of storage in both
 * directions.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "guest_runtime/bind.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "host/registry.h"

namespace {

class StateBindingTest : public ::testing::Test {
protected:
    // The globals are reset as well as the registry because tests write to them, and those values
    // would otherwise carry over.
    void SetUp() override {
        registry_reset();
        state_globals_reset();
        guest_entry_table().bind();
    }
    void TearDown() override { registry_reset(); }
};

TEST_F(StateBindingTest, BindRegistersTheWholeInventory) {
    EXPECT_EQ(registry_ok(), 1);
    EXPECT_EQ(registry_scalar_count(), 373);
    EXPECT_EQ(registry_array_count(), 152);
    EXPECT_EQ(registry_string_count(), 147);
    // Records are kept by key, so two names with the same key would leave the registry short of
    // these constants.
    EXPECT_EQ(kStateScalarCount, 373);
    EXPECT_EQ(kStateArrayCount, 152);
    EXPECT_EQ(kStateStringCount, 147);
}

TEST_F(StateBindingTest, SizeScalarsStartAtTheirCapacities) {
    EXPECT_EQ(registry_length(name_key("app.world.sheep"), REGISTRY_MAX_LENGTH), 500);
    // The capacity is 500 from the start, but the length in use begins at 0.
    EXPECT_EQ(registry_length(name_key("app.world.sheep"), REGISTRY_LENGTH), 0);
    EXPECT_EQ(registry_length(name_key("gfx_cmd_f32"), REGISTRY_MAX_LENGTH), 146564);
    EXPECT_EQ(registry_length(name_key("text"), REGISTRY_MAX_LENGTH), 192);
    EXPECT_EQ(registry_length(name_key("progress_slot_a_payload"), REGISTRY_MAX_LENGTH), 160);
}

TEST_F(StateBindingTest, StringConstantsAreKnownByTheirOwnText) {
    for (const char* s : {"/assets/cinzel.ttf", "", "ESC RESUME   R RESTART", "best-29", "woldrun"}) {
        // The key is made from the text itself, so the text finds its own record.
        char* t = registry_text(name_key(s));
        ASSERT_NE(t, nullptr) << s;
        EXPECT_EQ(std::string(t), s);
        free(t);
    }
}

TEST_F(StateBindingTest, RegistryAndGameShareTheSameStorage) {
    app_world_dog_x = 12.5f;
    EXPECT_EQ(registry_f32(name_key("app.world.dog.x")), 12.5f);
    // 499 is the last of the 500 elements; 500 is tried below and dropped.
    registry_set_f32_at(name_key("app.world.sheep"), name_key("x"), 499, -3.0f);
    EXPECT_EQ(app_world_sheep_x[499], -3.0f);
    registry_set_int_at(name_key("runtime_frame.pointers"), name_key("id"), 7, 9);
    EXPECT_EQ(runtime_frame_pointers_id[7], 9);
    // Bound arrays never grow past their capacity.
    registry_set_f32_at(name_key("app.world.sheep"), name_key("x"), 500, 1.0f);
    EXPECT_EQ(registry_f32_at(name_key("app.world.sheep"), name_key("x"), 500), 0.0f);
}

}  // namespace
