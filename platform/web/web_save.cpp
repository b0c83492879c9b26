/*
 * Keeps the save folder in memory and copies it to and from IndexedDB. Mounting reads the stored
 * copy and then calls back into C++, and each later directory sync starts a write in the other
 * direction. Both copies are asynchronous.
 */
#include "platform/web/web_save.h"

#include <emscripten.h>

#include "platform/core/log.h"

namespace engine {

namespace {

// Holds the callback between mountSaveFolder() and the browser's answer; null when nothing is
// waiting.
std::function<void()>* gReady = nullptr;

}  // namespace

// Script calls this by its C name, so it is exported unmangled. The game is started even when
// reading failed.
extern "C" EMSCRIPTEN_KEEPALIVE void gs_save_folder_ready(int ok) {
    if (!ok) log::error("save: the browser's storage could not be read; progress starts empty");
    if (gReady) {
        // Taken out and cleared before the call, so ready() may itself mount again without its new
        // callback being lost.
        auto ready = std::move(*gReady);
        delete gReady;
        gReady = nullptr;
        ready();
    }
}

void mountSaveFolder(std::function<void()> ready) {
    gReady = new std::function<void()>(std::move(ready));
    EM_ASM(
        {
            const dir = UTF8ToString($0);
            try { FS.mkdir(dir); } catch (e) {}
            FS.mount(IDBFS, {}, dir);
            FS.syncfs(true, function(err) {
                if (err) console.error('save: reading the browser storage failed', err);
                Module.ccall('gs_save_folder_ready', null, ['number'], [err ? 0 : 1]);
            });
        },
        kWebSaveFolder);
}

void flushSaveFolder() {
    // One write at a time: a change made while one runs is written by a second one after it.
    EM_ASM({
        const s = Module.gsSave || (Module.gsSave = {busy: false, again: false});
        if (s.busy) { s.again = true; return; }
        const run = function() {
            s.busy = true;
            s.again = false;
            // False means memory to storage. Three flushes during one write set the same flag, so
            // a single further write covers them.
            FS.syncfs(false, function(err) {
                s.busy = false;
                if (Module.onSaveResult) Module.onSaveResult(err ? String(err.message || err) : String());
                if (s.again) run();
            });
        };
        run();
    });
}

std::error_code SyncedFileLayer::syncDir(const std::filesystem::path& dir) {
    // The returned error covers the file layer only; the browser's result arrives later through
    // Module.onSaveResult.
    std::error_code ec = RealFileLayer::syncDir(dir);
    flushSaveFolder();
    return ec;
}

std::shared_ptr<FileLayer> syncedFileLayer() {
    static auto layer = std::make_shared<SyncedFileLayer>();
    return layer;
}

}  // namespace engine
