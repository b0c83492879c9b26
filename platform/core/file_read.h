// Reading a whole file the game was pointed at (a scene, a build list, the save) without
// ever waiting on it or touching anything that is not a regular file.
//
// readRegularFile looks at what the path names before opening it: a device node, a FIFO or a
// socket is refused unopened (opening some devices has effects, and a FIFO with no writer
// would hold the game forever), and the open itself never waits (O_NONBLOCK), so one swapped
// in meanwhile is caught by the check after the open. A regular file is read whole, at most
// `maxBytes` (a larger one is refused without reading it; one growing while read is cut off at
// maxBytes + 1 and refused).
//
// Errors (std::error_code, never an exception): notRegularFile(...) for a device, FIFO or
// socket (its message names which), std::errc::is_a_directory, std::errc::file_too_large,
// else the errno of open or read (no_such_file_or_directory, permission_denied, ...).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace engine {

std::error_code readRegularFile(const std::filesystem::path& file, std::string& out,
                                std::size_t maxBytes);

// What lstat/stat reported for a path that is not a regular file, as an error whose message
// says what it is instead ("not a regular file but a FIFO"). `mode` is a st_mode.
std::error_code notRegularFile(unsigned mode);
// True for an error made by notRegularFile.
bool isNotRegularFile(const std::error_code& ec);
// The error for what `file` names when that is neither a regular file nor a folder (nor a
// symbolic link, with `followLinks` false); empty otherwise, or when nothing is there.
std::error_code specialFileAt(const std::filesystem::path& file, bool followLinks = true);

}  // namespace engine
