// The host's snapshot operations over the game's entry table: they reach the
// game's state only through the functions the table hands over, and a table
// without one of them leaves that operation empty, which a replay's start
// refuses as missing.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "guest_runtime/snapshot.h"
#include "guest_runtime/state_globals.h"
#include "host/guest_api/entry_table.h"
#include "replay/snapshot_ops.h"

namespace {

// Written out as a number, so that the size the game reports is tested against it and not against
// itself.
constexpr int32_t kBytes = 176292;

// The game's state is global, so it is reset on both sides of each test and no value set here
// reaches another.
class SnapshotOpsTest : public ::testing::Test {
protected:
    void SetUp() override { state_globals_reset(); }
    void TearDown() override { state_globals_reset(); }
};

TEST_F(SnapshotOpsTest, ForwardToTheSnapshotOfTheEntryTable) {
    const EntryTable entries = guest_entry_table();
    SnapshotOps out{};
    const SnapshotOps ops = snapshot_ops(&entries, &out);
    ASSERT_NE(ops.size, nullptr);
    ASSERT_NE(ops.write, nullptr);
    ASSERT_NE(ops.restore, nullptr);
    // The context is the table's own address, so the table must outlive the operations made from
    // it.
    EXPECT_EQ(ops.context, &entries);
    EXPECT_EQ(out.context, ops.context);
    EXPECT_EQ(out.size, ops.size);
    EXPECT_EQ(out.write, ops.write);
    EXPECT_EQ(out.restore, ops.restore);
    EXPECT_EQ(ops.size(ops.context), kBytes);

    app_world_tick = 1234;
    app_world_sheep_x[3] = 5.5f;
    // Eight bytes longer than the snapshot and filled with 0xA5: comparing the whole vectors also
    // shows that both writers treat the tail alike.
    std::vector<uint8_t> through_ops(kBytes + 8, 0xA5);
    std::vector<uint8_t> exported(kBytes + 8, 0xA5);
    EXPECT_EQ(ops.write(ops.context, through_ops.data(), kBytes + 8), kBytes);
    EXPECT_EQ(kavrin_replay_state_snapshot_write(exported.data(), kBytes + 8), kBytes);
    EXPECT_EQ(through_ops, exported);

    // Without this reset the two values would still be there, and finding them would prove nothing
    // about the restore.
    state_globals_reset();
    EXPECT_EQ(ops.restore(ops.context, through_ops.data(), kBytes), kBytes);
    EXPECT_EQ(app_world_tick, 1234);
    EXPECT_EQ(std::bit_cast<uint32_t>(app_world_sheep_x[3]), std::bit_cast<uint32_t>(5.5f));

    // The game's refusals come back as they are.
    EXPECT_EQ(ops.write(ops.context, through_ops.data(), kBytes - 1), -kBytes);
    EXPECT_EQ(ops.write(ops.context, nullptr, kBytes), -kBytes);
    // Restore takes only the exact length, whereas write above accepted a buffer with room to
    // spare.
    EXPECT_EQ(ops.restore(ops.context, through_ops.data(), kBytes + 1), -kBytes);
    EXPECT_EQ(ops.restore(ops.context, nullptr, kBytes), -kBytes);
    EXPECT_EQ(app_world_tick, 1234);
}

TEST_F(SnapshotOpsTest, AFunctionTheTableLacksLeavesItsOperationEmpty) {
    struct Case {
        bool size, write, restore;
    };
    const Case cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
    for (const Case& c : cases) {
        // A fresh table each time, so a pointer cleared in one case is present again in the next.
        EntryTable entries = guest_entry_table();
        if (!c.size) entries.snapshot_size = nullptr;
        if (!c.write) entries.snapshot_write = nullptr;
        if (!c.restore) entries.snapshot_restore = nullptr;
        const SnapshotOps ops = snapshot_ops(&entries, nullptr);
        EXPECT_EQ(ops.size != nullptr, c.size);
        EXPECT_EQ(ops.write != nullptr, c.write);
        EXPECT_EQ(ops.restore != nullptr, c.restore);
    }
    SnapshotOps out{};
    // Set to something other than null beforehand, so the loop shows that a null table makes
    // snapshot_ops overwrite out as well.
    out.context = &out;
    const SnapshotOps none = snapshot_ops(nullptr, &out);
    for (const SnapshotOps& ops : {none, out}) {
        EXPECT_EQ(ops.context, nullptr);
        EXPECT_EQ(ops.size, nullptr);
        EXPECT_EQ(ops.write, nullptr);
        EXPECT_EQ(ops.restore, nullptr);
    }
}

}  // namespace
