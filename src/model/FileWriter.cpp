#include "model/FileWriter.h"

#include "model/DataFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Linux gives up on more links than this in one path, as do we.
constexpr int kMaxLinks = 40;

std::string errorText(int error) {
    return std::strerror(error);
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// What a temporary's name starts with: the file's own name and a dot, cut so that the six
// characters mkstemp adds still fit in a name (a file named with all 255 bytes can be written).
// "NAME.tmp-" and six random characters: a mark of the writer's own that a name of the player's
// ("settings.ini.backup") does not carry, so cleaning up never takes a file of theirs.
constexpr char kTemporaryMark[] = ".tmp-";

std::string temporaryPrefix(const std::string& path) {
    constexpr size_t kNameMax = 255;
    std::string name = fs::path(path).filename().string();
    name.resize(std::min(name.size(), kNameMax - (sizeof(kTemporaryMark) - 1) - 6));
    return name + kTemporaryMark;
}

// The process's umask, read without changing it (umask() would, for a moment, for every thread).
mode_t currentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}
} // namespace

const FileOps& systemFileOps() {
    static const FileOps ops{
        [](std::string& pathTemplate) { return ::mkstemp(pathTemplate.data()); },
        [](int fd, const char* data, size_t size) { return ::write(fd, data, size); },
        [](int fd) { return ::fsync(fd); },
        [](int fd) { return ::close(fd); },
        [](const char* from, const char* to) { return ::rename(from, to); },
        [](const char* path) { return ::unlink(path); },
        [](const char* folder) { return ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC); },
    };
    return ops;
}

std::string writeDestination(const std::string& path, std::string& error) {
    std::string at = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code failed;
        if (!fs::is_symlink(fs::symlink_status(at, failed))) {
            return at;
        }
        const fs::path target = fs::read_symlink(at, failed);
        if (failed) {
            error = at + " is a link that cannot be read: " + failed.message();
            return "";
        }
        at = target.is_absolute() ? target.string() : (fs::path(folderOf(at)) / target).string();
    }
    error = path + " is a chain of links too long or a loop";
    return "";
}

bool AtomicFile::begin(const std::string& path, std::string& error) {
    abandon();
    target_ = writeDestination(path, error);
    if (target_.empty()) {
        return false;
    }
    // Whatever else stands in the file's place (a FIFO, a device, a folder) is left as it is: the
    // rename would silently replace it.
    const DataFileCheck inTheWay = checkDataFile(target_, UINT64_MAX);
    if (inTheWay.state == DataFileState::Refused) {
        error = inTheWay.problem;
        return false;
    }
    struct stat old {};
    const bool exists = ::stat(target_.c_str(), &old) == 0;
    if (exists && (old.st_mode & 0222) == 0) {
        error = target_ + " is read-only; it is kept as it is";
        return false;
    }
    // Beside the file, so the rename stays on one file system and replaces it in one step.
    std::string temp = (fs::path(folderOf(target_)) / temporaryPrefix(target_)).string() + "XXXXXX";
    const int fd = ops_.makeTemp(temp);
    if (fd < 0) {
        errno_ = errno;
        error = "cannot create a file in " + folderOf(target_) + ": " + errorText(errno_);
        return false;
    }
    fd_ = fd;
    temp_ = temp;
    written_ = 0;
    // The new file is the old one's in mode and owner (as root, a file of another user stays
    // theirs); a new file gets what any program's new file gets.
    if (exists) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Not permitted for another's file as a user: the group alone may still be ours.
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
        ::fchmod(fd, old.st_mode & 07777);
    } else {
        ::fchmod(fd, 0666 & ~currentUmask());
    }
    return true;
}

bool AtomicFile::write(const void* data, size_t size, std::string& error) {
    if (fd_ < 0) {
        error = "is not open for writing";
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ops_.write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            error = "writing stopped after " + std::to_string(written_ + done) + " of " +
                    std::to_string(written_ + size) + " bytes: " + errorText(errno_);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    written_ += size;
    return true;
}

bool AtomicFile::writeAt(size_t offset, const void* data, size_t size, std::string& error) {
    if (fd_ < 0 || offset + size > written_) {
        error = "cannot rewrite bytes not yet written";
        return false;
    }
    if (::pwrite(fd_, data, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
        errno_ = errno;
        error = "cannot rewrite the file's start: " + errorText(errno_);
        return false;
    }
    return true;
}

bool AtomicFile::commit(std::string& error) {
    if (fd_ < 0) {
        error = "is not open for writing";
        return false;
    }
    std::string failure;
    if (ops_.sync(fd_) != 0) {
        failure = "cannot flush the new file to disk: " + errorText(errno);
    }
    if (ops_.close(fd_) != 0 && failure.empty()) {
        failure = "cannot close the new file: " + errorText(errno);
    }
    fd_ = -1;
    if (failure.empty() && ops_.rename(temp_.c_str(), target_.c_str()) != 0) {
        failure = "cannot replace " + target_ + ": " + errorText(errno);
    }
    if (!failure.empty()) {
        error = failure;
        abandon();
        return false;
    }
    temp_.clear();
    // The rename reaches the disk with the folder's entry, not with the file.
    const int folder = ops_.openFolder(folderOf(target_).c_str());
    if (folder < 0) {
        error =
            "replaced " + target_ + ", but cannot open its folder to flush it: " + errorText(errno);
        return false;
    }
    const bool synced = ops_.sync(folder) == 0;
    const int why = errno;
    ops_.close(folder);
    if (!synced) {
        error = "replaced " + target_ + ", but cannot flush its folder to disk: " + errorText(why);
        return false;
    }
    return true;
}

void AtomicFile::abandon() {
    if (fd_ >= 0) {
        ops_.close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty() && !keep_) {
        ops_.unlink(temp_.c_str());
    }
    temp_.clear();
}

std::string writeFileAtomically(const std::string& path, const std::string& text,
                                const FileOps& ops) {
    AtomicFile file(ops);
    std::string error;
    if (!file.begin(path, error) || !file.write(text.data(), text.size(), error) ||
        !file.commit(error)) {
        return error;
    }
    return "";
}

std::vector<std::string> leftTemporaries(const std::string& written) {
    std::vector<std::string> found;
    std::string ignored;
    const std::string path = writeDestination(written, ignored);
    if (path.empty()) {
        return found;
    }
    const std::string prefix = temporaryPrefix(path);
    std::error_code error;
    for (fs::directory_iterator it(folderOf(path), error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        bool random = true;
        for (size_t i = prefix.size(); i < name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            random = random && (std::isalnum(c) != 0);
        }
        struct stat info {};
        if (random && ::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            found.push_back(it->path().string());
        }
    }
    return found;
}

FolderLock::FolderLock(const std::string& path) {
    std::string ignored;
    const std::string file = writeDestination(path, ignored);
    if (file.empty()) {
        return;
    }
    fd_ = ::open(folderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
        }
    }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        ::close(fd_); // the lock goes with the descriptor
    }
}
