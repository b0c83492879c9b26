// The glTF reader's and the PNG/JPEG decoder's implementations, built once for the engine.
// Image sizes are capped so that a hostile file cannot make us decode a giant picture.
#define STBI_MAX_DIMENSIONS 4096
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>
