// The commit step of a tick: every sheep takes its intent, dwells towards
// settling in a goal of its tag, and the goals, stress, split and completion
// counters follow; a finished course awards its stars and is recorded.
#pragma once

#include <cstdint>

// Commits the flock, updates dwell and delivery, goal phases and progress,
// split tracking and stress, completes the course after 120 settled ticks and
// records the tick's observation sample.
void commit_flock_step();
// The same for a tick whose neighbour search has just made the lists from
// the sheep's positions (nothing has moved a sheep since): the observation
// then takes its nearest pair from the lists wherever that is provably the
// nearest of all.
void commit_flock_step_after_search();
// The same with the observation's nearest pair found by testing every pair.
void commit_flock_step_every_pair();

// Awards the stars, hands the result to the course result hook (the
// application's records it in the player's progress, saved when the
// generation can still advance) and opens the results screen. Only once: a
// course that is no longer being played is left alone.
void complete_level();

// What a finished course is handed to, inside complete_level, after the stars
// are awarded and before the results screen opens: the course, its stars and
// the tick it finished on. The world knows nothing of saving; the
// application installs the hook before the first tick, and without one a
// finished course only awards its stars and opens the results. The hook is
// a constant of the running program, not game state: the snapshot neither
// holds nor restores it.
using CourseResultHook = void (*)(int32_t course, int32_t stars, int32_t ticks);
void set_course_result_hook(CourseResultHook hook);

// The stars a finished course earns: 1, plus 1 within par, plus 1 within the
// calm budget; one less (never below 1) after a long split.
int32_t course_stars(int32_t ticks, int32_t par_ticks, int32_t accumulated_stress, int32_t calm_budget,
                     int32_t split_ticks);
