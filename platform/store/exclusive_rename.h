// The system's rename that refuses to replace an existing name, where it has one. Returns 0,
// or -1 with errno set (ENOSYS where the platform has no such call, so the caller takes its
// fallback). Internal to the file layer.
#pragma once

namespace engine {

int exclusiveRename(const char* from, const char* to);

}  // namespace engine
