#include "platform/store/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/core/file_read.h"
#include "platform/store/exclusive_rename.h"

namespace engine {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// Opens with O_CLOEXEC, retrying on EINTR.
int openRetry(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes; a failing close after a write means the data may be lost (NFS, quotas).
std::error_code closeChecked(int fd) {
    if (::close(fd) != 0 && errno != EINTR) return lastError();
    return {};
}

std::error_code syncPath(const std::filesystem::path& p, int flags) {
    int fd = openRetry(p.c_str(), flags);
    if (fd < 0) return lastError();
    std::error_code ec;
    int r;
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    // Some file systems refuse fsync on a folder (EINVAL): nothing more can be done there.
    if (r != 0 && !(errno == EINVAL && (flags & O_DIRECTORY))) ec = lastError();
    ::close(fd);
    return ec;
}

}  // namespace

FileLayer::~FileLayer() = default;

std::shared_ptr<FileLayer> FileLayer::real() {
    static const std::shared_ptr<FileLayer> layer = std::make_shared<RealFileLayer>();
    return layer;
}

std::error_code RealFileLayer::read(const std::filesystem::path& file, std::string& out,
                                    std::size_t maxBytes) {
    return readRegularFile(file, out, maxBytes);
}

std::error_code RealFileLayer::writeFile(const std::filesystem::path& file, std::string_view data) {
    // Never opens anything but a regular file (or a new one): a FIFO there would hold the
    // game, a device would take the data.
    if (auto ec = specialFileAt(file)) return ec;
    int fd = openRetry(file.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0) return lastError();
    struct stat st {};
    std::error_code opened;
    if (::fstat(fd, &st) != 0)
        opened = lastError();
    else if (!S_ISREG(st.st_mode))
        opened = notRegularFile(st.st_mode);
    else if (::ftruncate(fd, 0) != 0)
        opened = lastError();
    if (opened) {
        ::close(fd);
        return opened;
    }
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            auto ec = lastError();
            ::close(fd);
            return ec;
        }
        if (n == 0) {  // should not happen for a regular file; treat as a full disk
            ::close(fd);
            return std::make_error_code(std::errc::no_space_on_device);
        }
        done += static_cast<std::size_t>(n);
    }
    return closeChecked(fd);
}

std::error_code RealFileLayer::syncFile(const std::filesystem::path& file) {
    return syncPath(file, O_RDONLY);
}

std::error_code RealFileLayer::syncDir(const std::filesystem::path& dir) {
    return syncPath(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY);
}

std::error_code RealFileLayer::rename(const std::filesystem::path& from,
                                      const std::filesystem::path& to) {
    if (auto ec = specialFileAt(to, false)) return ec;  // never replaces a device or a FIFO
    if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
    return {};
}

std::error_code RealFileLayer::renameNoReplace(const std::filesystem::path& from,
                                               const std::filesystem::path& to) {
    if (auto ec = specialFileAt(from, false)) return ec;  // only files and folders are moved
    if (exclusiveRename(from.c_str(), to.c_str()) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return lastError();
    // The file system has no RENAME_NOREPLACE: a hard link never replaces either.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return {};
    }
    if (errno == EEXIST) return lastError();
    // No hard links either: check, then rename (a race here needs a second writer).
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
    return rename(from, to);
}

std::error_code RealFileLayer::link(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return lastError();
    return {};
}

std::error_code RealFileLayer::remove(const std::filesystem::path& file) {
    if (auto ec = specialFileAt(file, false)) return ec;
    if (::unlink(file.c_str()) != 0) return lastError();
    return {};
}

std::error_code RealFileLayer::createDirectories(const std::filesystem::path& dir) {
    if (dir.empty()) return {};
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec && std::filesystem::is_directory(dir)) ec.clear();
    return ec;
}

}  // namespace engine
