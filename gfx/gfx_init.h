// Graphics start-up and shutdown: what the host starts and stops graphics
// through. Defined with the window, at the top of graphics' layers.
#pragma once

#include "gfx/frame/window.h"
