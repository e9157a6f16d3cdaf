// One tick of the running course. The order of the steps is part of the
// behaviour: the same world and input give the same next world bit for bit
// only in this order.
#pragma once

// Advances the world by one tick while the playing screen is up; on any other
// screen it changes nothing, not even the tick.
void world_step();
