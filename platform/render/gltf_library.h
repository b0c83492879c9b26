// The glTF reader's picture decoding, with the model budget on pictures (scene_budget.h):
// each picture's size is read from its header and counted before anything is decoded, so a
// small file cannot make us decode pictures larger than the budget.
#pragma once

#include <cstdint>
#include <string>

namespace tinygltf {
struct Image;
}

namespace engine {

// The pixels one model's pictures have asked for so far.
struct PictureBudget {
    std::uint64_t pixels = 0;
};

// A tinygltf image loader; `user` is the model's PictureBudget.
bool loadBudgetedPicture(tinygltf::Image* image, int index, std::string* err, std::string* warn,
                         int reqWidth, int reqHeight, const unsigned char* bytes, int size,
                         void* user);

}  // namespace engine
