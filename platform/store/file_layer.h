// The file operations the file-backed store needs, behind an interface so tests can make any
// step fail (disk full, permission lost) or stop the process part-way.
//
// Every operation returns a std::error_code: empty on success, else the errno-style reason
// (std::errc::no_such_file_or_directory for a missing file, std::errc::file_too_large for a
// read of a file larger than the limit, ...). No operation throws.
//
// Only regular files are ever read, written, replaced, removed or moved (and folders moved):
// for a device node, a FIFO or a socket every operation fails with notRegularFile(...)
// (platform/core/file_read.h) and leaves it as it is, and no operation waits on one.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

namespace engine {

class FileLayer {
  public:
    virtual ~FileLayer();

    // Reads the whole file into `out`. A file larger than `maxBytes` is not read:
    // std::errc::file_too_large (nothing is allocated for it).
    virtual std::error_code read(const std::filesystem::path& file, std::string& out,
                                 std::size_t maxBytes) = 0;
    // Creates or truncates `file` and writes all of `data` into it (not synced).
    virtual std::error_code writeFile(const std::filesystem::path& file, std::string_view data) = 0;
    // Flushes the file's data to the disk (fsync).
    virtual std::error_code syncFile(const std::filesystem::path& file) = 0;
    // Flushes a folder's entries (names, renames) to the disk (fsync of the folder).
    virtual std::error_code syncDir(const std::filesystem::path& dir) = 0;
    // Atomically replaces `to` by `from` (rename(2)).
    virtual std::error_code rename(const std::filesystem::path& from,
                                   const std::filesystem::path& to) = 0;
    // Renames `from` to `to` only if `to` does not exist (std::errc::file_exists otherwise);
    // never replaces anything.
    virtual std::error_code renameNoReplace(const std::filesystem::path& from,
                                            const std::filesystem::path& to) = 0;
    // Makes `to` a second name (hard link) of `from`; `to` must not exist.
    virtual std::error_code link(const std::filesystem::path& from,
                                 const std::filesystem::path& to) = 0;
    // Removes a file (std::errc::no_such_file_or_directory when it is absent).
    virtual std::error_code remove(const std::filesystem::path& file) = 0;
    // Creates a folder and its parents; success when it exists already.
    virtual std::error_code createDirectories(const std::filesystem::path& dir) = 0;

    // The real POSIX file system (shared, stateless).
    static std::shared_ptr<FileLayer> real();
};

// The real file system: POSIX calls, retried on EINTR.
class RealFileLayer : public FileLayer {
  public:
    std::error_code read(const std::filesystem::path& file, std::string& out,
                         std::size_t maxBytes) override;
    std::error_code writeFile(const std::filesystem::path& file, std::string_view data) override;
    std::error_code syncFile(const std::filesystem::path& file) override;
    std::error_code syncDir(const std::filesystem::path& dir) override;
    std::error_code rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
    std::error_code renameNoReplace(const std::filesystem::path& from,
                                    const std::filesystem::path& to) override;
    std::error_code link(const std::filesystem::path& from,
                         const std::filesystem::path& to) override;
    std::error_code remove(const std::filesystem::path& file) override;
    std::error_code createDirectories(const std::filesystem::path& dir) override;
};

}  // namespace engine
