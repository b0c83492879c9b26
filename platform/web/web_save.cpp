#include "platform/web/web_save.h"

#include <emscripten.h>

#include "platform/core/log.h"

namespace engine {

namespace {

std::function<void()>* gReady = nullptr;
// The save (or its backup) was in the browser's storage but could not be restored: nothing is
// written back for the rest of the session, so the entry stays as the browser kept it.
bool gSavesOff = false;

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void gs_save_folder_ready(int ok, const char* why) {
    if (!ok) {
        gSavesOff = true;
        log::error(std::string("save: ") + why + "; progress is not saved this session");
        EM_ASM({ if (Module.onSaveResult) Module.onSaveResult(UTF8ToString($0)); }, why);
    }
    if (gReady) {
        auto ready = std::move(*gReady);
        delete gReady;
        gReady = nullptr;
        ready();
    }
}

bool savesOff() { return gSavesOff; }

void mountSaveFolder(std::function<void()> ready) {
    gReady = new std::function<void()>(std::move(ready));
    // The folder is restored entry by entry rather than by one IDBFS sync, which gives up on
    // the first entry it cannot restore and leaves the folder empty (the player's next tap
    // would then write that empty store over the save). An entry that cannot be restored (of
    // another node type, without contents, outside the folder) is copied into a database of
    // its own, `gearshift-aside`, before anything can be written back (a write-back removes
    // what the folder lacks). When the save or its backup is among them, or the storage cannot
    // be read at all, saving stays off.
    EM_ASM(
        {
            const dir = UTF8ToString($0);
            const save = dir + '/save.json';
            const finish = function(ok, why) {
                Module.ccall('gs_save_folder_ready', null, ['number', 'string'], [ok ? 1 : 0, why || '']);
            };
            try { FS.mkdir(dir); } catch (e) {}
            FS.mount(IDBFS, {}, dir);
            const restore = function(key, entry) {
                if (typeof key !== 'string' || (key !== dir && key.indexOf(dir + '/') !== 0)) return false;
                if (!entry || typeof entry !== 'object' || typeof entry['mode'] !== 'number') return false;
                const t = entry['timestamp'];
                const when = t instanceof Date && !isNaN(t.getTime()) ? t.getTime() : Date.now();
                const mode = entry['mode'];
                const isSave = key === save || key === save + '.bak';
                try {
                    if (FS.isDir(mode) && !isSave) {
                        FS.mkdirTree(key);
                    } else if (FS.isFile(mode)) {
                        let c = entry['contents'];
                        if (c instanceof ArrayBuffer) c = new Uint8Array(c);
                        else if (ArrayBuffer.isView(c)) c = new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
                        else return false;
                        FS.mkdirTree(PATH.dirname(key));
                        FS.writeFile(key, c);
                    } else {
                        return false;
                    }
                    FS.chmod(key, mode);
                    FS.utime(key, when, when);
                    return true;
                } catch (e) {
                    try { if (FS.isFile(FS.lstat(key).mode)) FS.unlink(key); } catch (e2) {}
                    return false;
                }
            };
            const keepAside = function(bad, done) {
                if (!bad.length) return done(null);
                let req;
                try { req = indexedDB.open('gearshift-aside', 1); } catch (e) { return done(e); }
                req.onupgradeneeded = function() { req.result.createObjectStore('entries', {autoIncrement: true}); };
                req.onerror = function(e) { e.preventDefault(); done(req.error || 'cannot open'); };
                req.onsuccess = function() {
                    const db = req.result;
                    try {
                        const tx = db.transaction(['entries'], 'readwrite');
                        const store = tx.objectStore('entries');
                        const at = new Date();
                        bad.forEach(function(b) { store.put({'key': b[0], 'entry': b[1], 'at': at}); });
                        tx.oncomplete = function() { db.close(); done(null); };
                        tx.onerror = function(e) { e.preventDefault(); db.close(); done(tx.error || 'cannot write'); };
                    } catch (e) { db.close(); done(e); }
                };
            };
            IDBFS.getDB(dir, function(err, db) {
                if (err) {
                    console.error('save: opening the browser storage failed', err);
                    return finish(false, 'the browser storage could not be opened');
                }
                const entries = [];
                let req;
                try { req = db.transaction([IDBFS.DB_STORE_NAME], 'readonly').objectStore(IDBFS.DB_STORE_NAME).openCursor(); }
                catch (e) { console.error('save: reading the browser storage failed', e); return finish(false, 'the browser storage could not be read'); }
                req.onerror = function(e) {
                    e.preventDefault();
                    console.error('save: reading the browser storage failed', req.error);
                    finish(false, 'the browser storage could not be read');
                };
                req.onsuccess = function() {
                    const cursor = req.result;
                    if (cursor) { entries.push([cursor.key, cursor.value]); cursor.continue(); return; }
                    entries.sort(function(a, b) { return String(a[0]) < String(b[0]) ? -1 : String(a[0]) > String(b[0]) ? 1 : 0; });
                    const bad = entries.filter(function(e) { return !restore(e[0], e[1]); });
                    bad.forEach(function(b) { console.error('save: an entry of the browser storage could not be restored, kept aside:', String(b[0])); });
                    keepAside(bad, function(asideErr) {
                        if (asideErr) {
                            console.error('save: keeping unreadable entries aside failed', asideErr);
                            return finish(false, 'the browser storage could not be read');
                        }
                        const saveBad = bad.some(function(b) { return b[0] === save || b[0] === save + '.bak'; });
                        finish(!saveBad, saveBad ? 'the saved progress could not be read' : '');
                    });
                };
            });
        },
        kWebSaveFolder);
}

void flushSaveFolder() {
    if (gSavesOff) return;
    // One write at a time: a change made while one runs is written by a second one after it.
    EM_ASM({
        const s = Module.gsSave || (Module.gsSave = {busy: false, again: false});
        if (s.busy) { s.again = true; return; }
        const run = function() {
            s.busy = true;
            s.again = false;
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
