#pragma once
// Writing a file of the player's so that it is never lost: the new content goes into a temporary
// file made with mkstemp in the destination's own folder, is flushed to disk, then renamed over the
// destination, and the folder is flushed so that the rename itself survives a power cut. Until the
// rename the old file is untouched; a failure or a kill at any point leaves it whole.
//
// A symbolic link is followed: the file it names is replaced in its own folder and the link stays
// a link. The new file keeps the old one's mode and owner; a new one gets 0666 less the umask. A
// file nobody may write (mode without any write bit) is the player's "keep this" and is refused,
// as is anything that is not a regular file (a FIFO, a device, a socket, a folder).
#include <cstddef>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The system calls a write makes, replaceable so that tests can see and fail each one.
struct FileOps {
    std::function<int(std::string& pathTemplate)> makeTemp; // mkstemp: fills in the XXXXXX
    std::function<ssize_t(int fd, const char* data, size_t size)> write;
    std::function<int(int fd)> sync; // the new file's and, after the rename, the folder's
    std::function<int(int fd)> close;
    std::function<int(const char* from, const char* to)> rename;
    std::function<int(const char* path)> unlink;
    std::function<int(const char* folder)> openFolder; // a descriptor for the folder's flush
};
const FileOps& systemFileOps();

// Where a write to `path` lands: links followed to the file they name (which need not exist).
// Empty, with the reason, when the links go round in a loop or too deep.
std::string writeDestination(const std::string& path, std::string& error);

// One atomic write, streamed: begin, write as often as needed, commit. Destroyed without a
// commit, it removes its temporary file and leaves the destination as it was.
class AtomicFile {
public:
    explicit AtomicFile(const FileOps& ops = systemFileOps()) : ops_(ops) {}
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile() { abandon(); }

    // Checks what stands at `path` and makes the temporary beside the file it names. False, with
    // the reason, when nothing may be written there; nothing is created then.
    bool begin(const std::string& path, std::string& error);
    bool write(const void* data, size_t size, std::string& error);
    // Replaces bytes already written (a header's field known only at the end).
    bool writeAt(size_t offset, const void* data, size_t size, std::string& error);
    // Flushes, renames over the destination and flushes the folder. False, with the reason, when
    // the destination was not replaced (the temporary is then removed), or, with the file
    // replaced, when the folder's flush failed.
    bool commit(std::string& error);
    // Removes the temporary; the destination stays as it was.
    void abandon();
    // Keeps the temporary file on disk when this object goes without a commit (a demo cut short
    // is still worth replaying).
    void keepTemporary() { keep_ = true; }

    const std::string& temporaryPath() const { return temp_; }
    const std::string& destination() const { return target_; }
    size_t bytesWritten() const { return written_; }
    // The system's error number of the last failure, 0 when none came from the system.
    int systemError() const { return errno_; }

private:
    const FileOps& ops_;
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    size_t written_ = 0;
    int errno_ = 0;
    bool keep_ = false;
};

// The whole of `text` written to `path` as above. An empty string on success, else why not.
std::string writeFileAtomically(const std::string& path, const std::string& text,
                                const FileOps& ops = systemFileOps());

// Temporary files a killed write left beside the file `path` names ("NAME.tmp-XXXXXX", regular,
// this user's).
std::vector<std::string> leftTemporaries(const std::string& path);

// An advisory lock (flock) on the folder of the file `path` names, held for this object's life:
// two copies of the game that read, merge and replace one file under it take turns.
class FolderLock {
public:
    explicit FolderLock(const std::string& path);
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    ~FolderLock();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
