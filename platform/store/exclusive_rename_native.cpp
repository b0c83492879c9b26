/*
 * Renames through Linux renameat2, failing with EEXIST when the target name exists.
 */
#include <fcntl.h>
#include <stdio.h>

#include "platform/store/exclusive_rename.h"

namespace engine {

int exclusiveRename(const char* from, const char* to) {
    return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

}  // namespace engine
