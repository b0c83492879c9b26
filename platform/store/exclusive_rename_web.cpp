#include <cerrno>

#include "platform/store/exclusive_rename.h"

namespace engine {

// The browser's file systems have no such flag.
int exclusiveRename(const char*, const char*) {
    errno = ENOSYS;
    return -1;
}

}  // namespace engine
