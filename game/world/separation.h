// Relaxing the flock's intents against each other before they are committed:
// overlapping pairs are pushed apart and their approach cut, near pairs have
// their approach damped, and every intent is put back within its constraints.
#pragma once

#include <cstdint>

// At most 8 passes over every pair of unsettled sheep, until a pass moves
// nothing. Each update is made at once and seen by the pairs after it. The
// constraints use the given map, or one made for the call.
struct ConstraintMap;
void separate_intents(const ConstraintMap& constraints);
void separate_intents();

// The bucketed passes whatever the flock's size (separate_intents tests
// every pair of a small flock instead); the same result.
void separate_intents_bucketed(const ConstraintMap& constraints);

// The same passes testing every pair in slot order: the rules the bucketed
// passes stand in for, bit for bit, and the reference their cost is measured
// against.
void separate_intents_every_pair(const ConstraintMap& constraints);

// Sheep i takes its intent (settled sheep too: theirs is their rest state).
void commit_sheep(int32_t sheep);

// Sheep first .. first + count - 1 take their intents, field by field over
// the range: what commit_sheep does to each of them.
void commit_sheep_range(int32_t first, int32_t count);
