/*
 * Decides whether a data file may be read, and reads it whole. checkDataFile stats the path,
 * following links, and judge refuses anything but a regular file within the byte limit.
 * readDataFile runs that check, opens the file without blocking, then judges again from fstat on
 * the open descriptor, so the bytes come from the file that was checked. Each result carries a
 * state and, unless readable, a message that starts with the path.
 */
#include "model/DataFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
DataFileCheck refused(const std::string& path, const std::string& why) {
    return {DataFileState::Refused, path + " " + why};
}

// Whole mebibytes, rounded down, from 1 MiB up: 16 << 20 reads "16 MiB", 1536 KiB reads "1 MiB";
// below that the exact count in bytes.
std::string sizeText(std::uint64_t bytes) {
    return bytes >= (std::uint64_t(1) << 20) ? std::to_string(bytes >> 20) + " MiB"
                                             : std::to_string(bytes) + " bytes";
}

DataFileCheck judge(const std::string& path, const struct stat& info, std::uint64_t limitBytes) {
    if (S_ISDIR(info.st_mode)) {
        return refused(path, "is a directory, not a file");
    }
    if (S_ISFIFO(info.st_mode)) {
        return refused(path, "is a FIFO, not a file");
    }
    if (S_ISSOCK(info.st_mode)) {
        return refused(path, "is a socket, not a file");
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return refused(path, "is a device, not a file");
    }
    if (!S_ISREG(info.st_mode)) {
        return refused(path, "is not a regular file");
    }
    if (static_cast<std::uint64_t>(info.st_size) > limitBytes) {
        return refused(path, "is larger than the " + sizeText(limitBytes) +
                                 " a file of its kind may have");
    }
    return {DataFileState::Readable, ""};
}
} // namespace

DataFileCheck checkDataFile(const std::string& path, std::uint64_t limitBytes) {
    struct stat info {};
    // A dangling link counts as missing, since stat follows it.
    if (::stat(path.c_str(), &info) != 0) {
        return {DataFileState::Missing, path + " cannot be found"};
    }
    return judge(path, info, limitBytes);
}

DataFileCheck readDataFile(const std::string& path, std::uint64_t limitBytes, std::string& bytes) {
    bytes.clear();
    DataFileCheck check = checkDataFile(path, limitBytes);
    if (check.state != DataFileState::Readable) {
        return check;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Gone since the check is missing; there but not ours to read is refused, never taken
        // for no file (a save would replace it).
        return errno == ENOENT
                   ? DataFileCheck{DataFileState::Missing, path + " cannot be found"}
                   : refused(path, std::string("cannot be read (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    check = ::fstat(fd, &info) == 0 ? judge(path, info, limitBytes)
                                    : refused(path, "cannot be examined");
    if (check.state == DataFileState::Readable) {
        // Sized from the open descriptor's fstat, the same size that was just judged against the
        // limit.
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // A file that grows while it is read is cut at its size when it was opened.
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, &bytes[done], bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // End of file or an error ends the loop; the resize below then keeps only what
            // arrived, so a file that shrank still returns Readable with fewer bytes.
            if (got <= 0) {
                break;
            }
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return check;
}
