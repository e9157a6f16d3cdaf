// The one compiled copy of stb_truetype: the fonts call its parser, baker
// and quad builder, and the tests read its metrics to check ours against.
// Its own code is not ours to tidy, so its warnings stay quiet here only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop
