/*
 * Wraps the generated entry list in one constant descriptor.
 */
#include "replay/state_descriptor.h"

namespace {

constexpr StateDescriptorEntry kEntries[] = {
#include "replay/state_descriptor.inc"
};

constexpr uint64_t kEntryCount = sizeof kEntries / sizeof kEntries[0];

constexpr uint64_t required_bytes() {
    // The size is right only while the last entry ends furthest: offset 96, count 4, width 4 give
    // 112.
    const StateDescriptorEntry& last = kEntries[kEntryCount - 1];
    return last.offset + last.count * last.width;
}

const StateDescriptor kDescriptor{required_bytes(), kEntries, kEntryCount};

}  // namespace

const StateDescriptor* replay_state_descriptor() { return &kDescriptor; }
