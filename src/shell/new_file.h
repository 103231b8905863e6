// A new file written byte for byte that appears under its name only whole,
// or not at all, whatever ends the program; and the look at a name before
// a save. Includes common and term/signals (the hook of the endings by
// signal).
#pragma once
#include <cstddef>
#include <string>

// The bytes go to a file without a name in the target's directory, which is
// given its name only once written whole and flushed, the directory flushed
// after: a kill at any moment leaves nothing or the whole file. Where the
// file system has no files without a name, a temporary file beside the
// target takes its place, made, named and removed through the directory's
// descriptor (a directory renamed meanwhile takes it along), and removed on
// failure, at exit and by the signals that end the program; only a kill
// that no program can catch leaves it. One at a time: the endings know one
// temporary file.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    // Gives up what never took its name.
    ~NewFile();

    // Makes the file in the directory of name: false when that cannot be
    // done (no such directory, no permission, a name too long).
    bool create(const std::string& name);
    bool write(const char* bytes, size_t count);
    // Flushes the file and gives it its name unless something stands under
    // that name by now (that is never replaced), then flushes the directory,
    // so that the name too outlasts a power loss.
    bool commit();
    int error = 0;  // errno of the first failure

private:
    bool fail();
    bool nameUnnamed();
    bool nameTemporary();
    bool flushDirectory();
    int directory = -1;     // the target's directory
    bool flushable = false;  // the directory was opened for reading
    std::string leaf;        // the name within the directory
    bool temporary = false;  // the bytes go to a named temporary file
    int fd = -1;
};

// Something stands under that name: a file, a directory, a FIFO, a device,
// a symlink (dangling or not). Looked at, never opened, so no FIFO or
// device can hold the program.
bool FileExists(const std::string& name);
