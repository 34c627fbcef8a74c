// The one writer every file of the player's goes through. Each step of the atomic write is seen in
// the order the system calls came (a step left out fails the journal), each failing step leaves
// the old file whole, and links, modes, read-only files and things that are not files are treated
// as the player would want.
#include "model/FileWriter.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The real system calls, each written down with what it was called on.
struct Journal {
    // Each entry is the operation's name and, for write, sync and close, the label nameOf gives
    // the descriptor, so a test can compare the whole list with one expected sequence.
    std::vector<std::string> calls;
    // Stays -1 until makeTemp returns a descriptor and goes back to -1 when that descriptor is
    // closed; folderFd follows the same rule with openFolder.
    int tempFd = -1;
    int folderFd = -1;
    std::string folder;

    // The temporary is checked first; a descriptor that matches neither recorded one is logged as
    // "other", which would make the expected sequence fail.
    std::string nameOf(int fd) const {
        return fd == tempFd ? "file" : fd == folderFd ? "folder" : "other";
    }
    // Copies the system operations and wraps each one so it records the call and then forwards to
    // the real one; the wrappers capture this, so the Journal has to outlive every use of the
    // returned FileOps.
    FileOps ops() {
        const FileOps& real = systemFileOps();
        FileOps o = real;
        // The real call runs before the record, so tempFd already holds the descriptor when the
        // writes that follow are labelled.
        o.makeTemp = [this, &real](std::string& t) {
            tempFd = real.makeTemp(t);
            calls.push_back("makeTemp");
            return tempFd;
        };
        o.write = [this, &real](int fd, const char* d, size_t n) {
            calls.push_back("write " + nameOf(fd));
            return real.write(fd, d, n);
        };
        o.sync = [this, &real](int fd) {
            calls.push_back("sync " + nameOf(fd));
            return real.sync(fd);
        };
        // The label is taken before the descriptor is forgotten, so the close is still logged as
        // "close file" or "close folder".
        o.close = [this, &real](int fd) {
            calls.push_back("close " + nameOf(fd));
            // The number is free again: the folder's descriptor may get it.
            (fd == tempFd ? tempFd : folderFd) = -1;
            return real.close(fd);
        };
        o.rename = [this, &real](const char* from, const char* to) {
            calls.push_back("rename");
            return real.rename(from, to);
        };
        o.unlink = [this, &real](const char* path) {
            calls.push_back("unlink");
            return real.unlink(path);
        };
        // The path is kept so tests can check which folder was flushed, not only that one was.
        o.openFolder = [this, &real](const char* path) {
            folder = path;
            folderFd = real.openFolder(path);
            calls.push_back("openFolder");
            return folderFd;
        };
        return o;
    }
};

// An existing file in a subfolder: the expected list fixes both which calls happen and their
// order, so a missing, extra or reordered call fails the equality.
TEST(FileWriter, EveryStepOfTheWriteComesInItsOrder) {
    ScratchDir dir;
    const std::string path = dir.write("save/settings.ini", "old");
    Journal journal;
    const FileOps ops = journal.ops();
    ASSERT_EQ(writeFileAtomically(path, "new", ops), "");
    const std::vector<std::string> expected = {"makeTemp",    "write file",  "sync file",
                                               "close file",  "rename",      "openFolder",
                                               "sync folder", "close folder"};
    EXPECT_EQ(journal.calls, expected);
    // The folder that is opened and flushed is the file's own parent, "save".
    EXPECT_EQ(journal.folder, dir.path() + "/save");
    EXPECT_EQ(readWholeFile(path), "new");
}

// A step that fails before the rename leaves the old file; after it, the failure is still told.
TEST(FileWriter, AFailingStepLeavesTheOldFileWholeAndIsTold) {
    // breakIt swaps one operation in the system set for a failing one, reason is a substring the
    // returned message must contain, and contentAfter is what the file must hold afterwards.
    struct Case {
        const char* what;
        void (*breakIt)(FileOps& ops);
        const char* reason;
        const char* contentAfter;
    };
    const Case cases[] = {
        {"the file's flush",
         [](FileOps& o) {
             // Only the first sync fails; by the order the previous test fixes, that is the
             // temporary's flush, which comes before the rename, so "old" must survive.
             const auto real = o.sync;
             auto first = std::make_shared<bool>(true);
             o.sync = [real, first](int fd) {
                 if (*first) {
                     *first = false;
                     errno = EIO;
                     return -1;
                 }
                 return real(fd);
             };
         },
         "cannot flush the new file to disk: Input/output error", "old"},
        {"the rename",
         [](FileOps& o) {
             // Every rename fails with EXDEV, and the message must carry the system's text for
             // that errno.
             o.rename = [](const char*, const char*) {
                 errno = EXDEV;
                 return -1;
             };
         },
         "Invalid cross-device link", "old"},
        {"the folder's open",
         [](FileOps& o) {
             // Opening the folder comes after the rename, so the file already reads "new", yet the
             // failure is still returned.
             o.openFolder = [](const char*) {
                 errno = EACCES;
                 return -1;
             };
         },
         "cannot open its folder to flush it: Permission denied", "new"},
        {"the folder's flush",
         [](FileOps& o) {
             const auto real = o.sync;
             // Counts sync calls: call 0 is the file's flush and passes, call 1 is the folder's
             // and fails with EIO, and any later call passes.
             auto calls = std::make_shared<int>(0);
             o.sync = [real, calls](int fd) {
                 if ((*calls)++ == 1) {
                     errno = EIO;
                     return -1;
                 }
                 return real(fd);
             };
         },
         "cannot flush its folder to disk: Input/output error", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.write("f.txt", "old");
        FileOps ops = systemFileOps();
        c.breakIt(ops);
        const std::string failure = writeFileAtomically(path, "new", ops);
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        EXPECT_EQ(readWholeFile(path), c.contentAfter);
        // The folder must hold only f.txt in every case, including the two failures after the
        // rename, so no temporary is left behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
            << "a temporary file was left";
    }
}

// Absolute, relative and dangling links: each must still be a link afterwards, its target must
// hold the new text (even when it did not exist yet), and config must hold nothing but the link.
TEST(FileWriter, ALinkStaysALinkAndTheFileItNamesIsReplacedInItsOwnFolder) {
    struct Case {
        const char* what;
        bool targetExists;
        bool relative;
    };
    for (const Case& c : {Case{"absolute", true, false}, Case{"relative", true, true},
                          Case{"dangling", false, true}}) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        fs::create_directories(dir.path() + "/dotfiles");
        fs::create_directories(dir.path() + "/config");
        const std::string target = dir.path() + "/dotfiles/settings.ini";
        if (c.targetExists) {
            dir.write("dotfiles/settings.ini", "old");
        }
        const std::string link = dir.path() + "/config/settings.ini";
        fs::create_symlink(c.relative ? "../dotfiles/settings.ini" : target, link);
        Journal journal;
        ASSERT_EQ(writeFileAtomically(link, "new", journal.ops()), "");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
        EXPECT_EQ(readWholeFile(target), "new");
        // Both paths are made canonical, so a folder reached through "../" still compares equal to
        // dotfiles.
        EXPECT_EQ(fs::canonical(journal.folder), fs::canonical(dir.path() + "/dotfiles"));
        EXPECT_EQ(
            std::distance(fs::directory_iterator(dir.path() + "/config"), fs::directory_iterator()),
            1);
    }
    ScratchDir dir;
    const std::string loop = dir.path() + "/loop";
    // A link that names itself cannot be resolved; the call here uses the default operations and
    // its message must mention the loop.
    fs::create_symlink(loop, loop);
    EXPECT_NE(writeFileAtomically(loop, "x").find("loop"), std::string::npos);
}

// A new file gets 0666 masked by the umask: 0666 & ~077 = 0600 and 0666 & ~022 = 0644; an existing
// file keeps its mode and owner.
TEST(FileWriter, ModeAndOwnerAreKeptANewFileFollowsTheUmaskAndReadOnlyIsKept) {
    ScratchDir dir;
    const mode_t old = ::umask(077);
    const std::string fresh = dir.path() + "/new.ini";
    ASSERT_EQ(writeFileAtomically(fresh, "x"), "");
    ::umask(022);
    const std::string fresh022 = dir.path() + "/new022.ini";
    ASSERT_EQ(writeFileAtomically(fresh022, "x"), "");
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(fresh022.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);

    const std::string kept = dir.write("kept.ini", "old");
    ::chmod(kept.c_str(), 0640);
    ASSERT_EQ(writeFileAtomically(kept, "new"), "");
    ASSERT_EQ(::stat(kept.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    const std::string locked = dir.write("locked.ini", "old");
    ::chmod(locked.c_str(), 0444);
    const std::string failure = writeFileAtomically(locked, "new");
    EXPECT_EQ(failure, locked + " is read-only; it is kept as it is");
    EXPECT_EQ(readWholeFile(locked), "old");
}

// A FIFO, a directory and a link to a device are each refused; afterwards the FIFO and the link
// are unchanged, and a count of 3 entries shows nothing was added.
TEST(FileWriter, WhatIsNotARegularFileIsLeftAsItIs) {
    ScratchDir dir;
    const std::string fifo = dir.path() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir.path() + "/folder");
    const std::string devLink = dir.path() + "/null";
    fs::create_symlink("/dev/null", devLink);
    for (const std::string& path : {fifo, dir.path() + "/folder", devLink}) {
        SCOPED_TRACE(path);
        EXPECT_NE(writeFileAtomically(path, "x"), "");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(devLink)));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// AtomicFile streams into a temporary and leaves the target alone until a commit; dropping it
// uncommitted removes the temporary unless keepTemporary was called first.
TEST(FileWriter, AStreamedWriteTouchesNothingUntilItsCommitAndCanKeepItsTemporary) {
    ScratchDir dir;
    const std::string path = dir.write("run.demo", "old demo");
    {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.begin(path, error)) << error;
        ASSERT_TRUE(file.write("abc", 3, error));
        EXPECT_EQ(readWholeFile(path), "old demo");
        EXPECT_EQ(readWholeFile(file.temporaryPath()), "abc");
    }
    EXPECT_EQ(leftTemporaries(path).size(), 0u) << "an abandoned write removes its temporary";
    std::string temp;
    {
        AtomicFile file;
        std::string error;
        ASSERT_TRUE(file.begin(path, error)) << error;
        ASSERT_TRUE(file.write("abc", 3, error));
        file.keepTemporary();
        temp = file.temporaryPath();
    }
    EXPECT_EQ(leftTemporaries(path), std::vector<std::string>{temp});
    EXPECT_EQ(readWholeFile(path), "old demo");
    // Names that only look alike are not the writer's, and the player's own copies beside the
    // file, six letters after its name like a temporary's, are never taken for one.
    dir.write("run.demo.tmp-toolong1", "x");
    dir.write("run.demo.tmp-ab-cd!", "x");
    dir.write("run.demo.backup", "the player's own copy");
    dir.write("run.demo.Ab12Cd", "x");
    // Of all the look-alike names, the only match is still the temporary that was kept.
    EXPECT_EQ(leftTemporaries(path), std::vector<std::string>{temp});
}

} // namespace
