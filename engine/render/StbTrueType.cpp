// The stb_truetype implementation, compiled once for the engine (Font.cpp includes only its declarations).
// stb_rect_pack gives the glyph packer a proper skyline packer; it is static here so it can never clash
// with another copy.
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
