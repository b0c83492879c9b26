// The glTF reader's and the PNG/JPEG decoder's implementations, built once for the engine.
// Image sizes are capped so that a hostile file cannot make us decode a giant picture.
#define STBI_MAX_DIMENSIONS 4096
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define TINYGLTF_IMPLEMENTATION
#include <tiny_gltf.h>

#include "platform/core/scene_budget.h"
#include "platform/render/gltf_library.h"

namespace engine {

// Fills image with 8-bit pixels, or returns false and adds a line to err when err is given. user
// must point to the same PictureBudget for all of a model's pictures, since the total grows from
// call to call.
bool loadBudgetedPicture(tinygltf::Image* image, int index, std::string* err, std::string* /*warn*/,
                         int /*reqWidth*/, int /*reqHeight*/, const unsigned char* bytes, int size,
                         void* user) {
    auto& budget = *static_cast<PictureBudget*>(user);
    const std::string where = "image " + std::to_string(index);
    int w = 0, h = 0, comp = 0;
    if (size <= 0 || !stbi_info_from_memory(bytes, size, &w, &h, &comp) || w < 1 || h < 1) {
        if (err) *err += where + ": not a picture that can be read\n";
        return false;
    }
    // Widened before multiplying, so the product can't overflow an int. The sum stays raised after
    // a refusal, so once over the budget each later picture with a readable header is refused too.
    budget.pixels += static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    if (budget.pixels > budget::kModelPicturePixels) {
        if (err)
            *err += where + ": its pictures together hold more than " +
                    std::to_string(budget::kModelPicturePixels) + " pixels (a model budget; this one is " +
                    std::to_string(w) + "x" + std::to_string(h) + ")\n";
        return false;
    }
    // The final 0 keeps the file's own channel count, returned in comp.
    unsigned char* data = stbi_load_from_memory(bytes, size, &w, &h, &comp, 0);
    if (!data) {
        if (err) *err += where + ": not a picture that can be read\n";
        return false;
    }
    image->width = w;
    image->height = h;
    image->component = comp;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    // Copied before the decoder's buffer is freed; a 2x2 picture with comp 3 takes 12 bytes.
    image->image.assign(data, data + static_cast<std::size_t>(w) * h * comp);
    stbi_image_free(data);
    return true;
}

}  // namespace engine
