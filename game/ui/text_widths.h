// The measured widths of the game's fixed texts.
//
// Text is centred by its measured width rather than by laying it out each
// frame: measure_texts asks the host once (at start-up and again when the
// fonts are final) and the screens read the stored widths. A missing font
// measures as 0, so a fallback font's text is then placed as if it had no
// width; that is acceptable for a degraded picture.
#pragma once

// Stores the width of every fixed text in its font into app.render (0 for
// a font that is not loaded).
void measure_texts();
