#pragma once

#include <memory>
#include <sys/types.h>

// The system calls that put a received file on disk, in the order the listener makes them: the
// writes, write-back started while data still arrives, the data synced, the file renamed to its
// final name, and the folder synced. Each returns what the system call returns: -1 with errno set
// on failure. A listener given other calls (to record them, or to fail one) passes them here.
class IncomingFileSystem {
public:
    virtual ~IncomingFileSystem();

    virtual ssize_t write(int descriptor, const void* bytes, size_t length);
    // Starts writing these bytes to disk without waiting for it (sync_file_range).
    virtual int startWriteBack(int descriptor, off_t offset, off_t length);
    // Waits until the file's data, and what is needed to read it back, are on disk (fdatasync).
    virtual int syncData(int descriptor);
    // Renames the file; fails with EEXIST rather than replace a file of that name.
    virtual int renameNoReplace(const char* from, const char* to);
    // Waits until the folder's entries are on disk (fsync on the folder).
    virtual int syncDirectory(const char* path);

    // The system's own calls.
    static std::shared_ptr<IncomingFileSystem> system();
};
