// Carts: obstacles that slide back and forth between two bounds.
#pragma once

// Moves every cart by its signed speed along its slide axis; a cart that
// reaches a bound stops exactly on it and turns round.
void update_carts();
