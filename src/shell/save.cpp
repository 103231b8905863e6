// SaveBufferToFile: bytes 1 to FileSize of FileBuffer into a new file.
#include "shell/save.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "net/fetch.h"
#include "screen/terminal.h"

namespace {

bool WriteAll(int fd, const char* bytes, int64_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, size_t(count));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        count -= n;
    }
    return true;
}

}  // namespace

bool SaveBufferToFile(const std::string& name)
{
    if (FileSize < 0 || uint64_t(FileSize) > FileBuffer.size()) {
        WriteText("DEBUG: Error condition, FileSize > FileBuffer!", true);
        std::exit(1);
    }
    // Exclusive: a file that appeared while the resource was being fetched
    // is someone else's and must not be truncated.
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return true;
    bool written = WriteAll(fd, FileBuffer.data(), FileSize);
    if (close(fd) != 0) written = false;
    if (!written) unlink(name.c_str());
    return !written;
}

bool FileExists(const std::string& name)
{
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file) std::fclose(file);
    return file != nullptr;
}
