/*
 * Loads a whole file into a string, checking the file type by path first and again on the open
 * descriptor, since the path may name something else by then. Type refusals travel as error codes
 * in a private category whose value is the file type bits, so the message can be worked out later
 * from the code alone. Other failures carry errno or a standard error condition.
 */
#include "platform/core/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {

namespace {

// Call it straight after the failing call; in fail(lastError()) the argument is evaluated before
// close can overwrite errno.
std::error_code lastError() {
    return {errno, std::generic_category()};
}

class SpecialFileCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "special file"; }
    std::string message(int mode) const override {
        const auto m = static_cast<mode_t>(mode);
        const char* what = S_ISFIFO(m)   ? "a FIFO"
                           : S_ISCHR(m)  ? "a character device"
                           : S_ISBLK(m)  ? "a block device"
                           : S_ISSOCK(m) ? "a socket"
                                         : "a special file";
        return std::string("not a regular file but ") + what;
    }
};

const SpecialFileCategory& specialCategory() {
    // Categories compare by address, so isNotRegularFile depends on this being the one instance.
    static const SpecialFileCategory c;
    return c;
}

bool special(mode_t m) {
    return !S_ISREG(m) && !S_ISDIR(m) && !S_ISLNK(m);
}

}  // namespace

std::error_code notRegularFile(unsigned mode) {
    // (a mode of 0 would read as success: every file type sets some of S_IFMT)
    return {static_cast<int>(mode & S_IFMT), specialCategory()};
}

bool isNotRegularFile(const std::error_code& ec) {
    return ec && &ec.category() == &specialCategory();
}

std::error_code specialFileAt(const std::filesystem::path& file, bool followLinks) {
    struct stat st {};
    const int r = followLinks ? ::stat(file.c_str(), &st) : ::lstat(file.c_str(), &st);
    // A failed stat gives an empty error too, so empty does not prove that the file exists.
    if (r != 0 || !special(st.st_mode)) return {};
    return notRegularFile(st.st_mode);
}

std::error_code readRegularFile(const std::filesystem::path& file, std::string& out,
                                std::size_t maxBytes) {
    // Cleared first and filled only at the end, so a failed read leaves it empty, never partial.
    out.clear();
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return lastError();
    if (special(st.st_mode)) return notRegularFile(st.st_mode);
    if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    int fd;
    do {
        fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return lastError();
    auto fail = [fd](std::error_code ec) {
        ::close(fd);
        return ec;
    };
    if (::fstat(fd, &st) != 0) return fail(lastError());
    if (S_ISDIR(st.st_mode)) return fail(std::make_error_code(std::errc::is_a_directory));
    if (!S_ISREG(st.st_mode)) return fail(notRegularFile(st.st_mode));
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes)
        return fail(std::make_error_code(std::errc::file_too_large));
    // The file may grow while read: read at most maxBytes + 1 and refuse if that many came.
    std::string buf;
    // The spare byte lets an unchanged file reach its end without growing the buffer: 10 bytes
    // fill 10 of 11, then the next read returns 0.
    buf.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == buf.size()) {
            if (buf.size() > maxBytes) break;
            // With maxBytes 100 and a 60-byte file that grows, the buffer goes from 61 to 101, not
            // 122.
            buf.resize(std::min<std::size_t>(maxBytes + 1, buf.size() * 2));
        }
        const ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(lastError());
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (got > maxBytes) return std::make_error_code(std::errc::file_too_large);
    buf.resize(got);
    out = std::move(buf);
    return {};
}

}  // namespace engine
