#pragma once

// Registers every global (in export-name order) and then every string
// constant with the state registry.
void bind_globals();
