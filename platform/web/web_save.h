// The save in the browser: a folder kept in the page's IndexedDB (IDBFS).
//
// mountSaveFolder() mounts the folder and reads what the browser kept of it, entry by entry,
// then calls `ready` (asynchronously: the game starts from there). An entry that cannot be
// restored is skipped and kept aside (IndexedDB database `gearshift-aside`); when it is the
// save or its backup, or the storage cannot be read at all, savesOff() is true: nothing is
// written back to the browser's storage for the session (a save that was not read is never
// written over) and the page shows its storage notice. SyncedFileLayer is the real file
// layer with one addition: each time the store has renamed a new save into place and syncs
// the folder, the folder is written back to IndexedDB (the store's write-through reaches the
// browser's storage after every change). flushSaveFolder() does the same on demand (the page
// is being hidden). When the browser refuses the write (storage full, private mode, no
// permission) the page shows one clear message and the game goes on; a later write that
// works again hides it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/store/file_layer.h"

namespace engine {

inline constexpr const char* kWebSaveFolder = "/save";

void mountSaveFolder(std::function<void()> ready);
void flushSaveFolder();
bool savesOff();

class SyncedFileLayer final : public RealFileLayer {
public:
    std::error_code syncDir(const std::filesystem::path& dir) override;
};

std::shared_ptr<FileLayer> syncedFileLayer();

}  // namespace engine
