// The stb_image and stb_image_write implementations, compiled once for the engine. Only PNG is needed:
// the other decoders stay out.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION

#include <stb_image.h>
#include <stb_image_write.h>
