#include "net/byte_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

size_t WholePages(size_t size)
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

}  // namespace

ByteArray::ByteArray(size_t size) { renew(size); }

ByteArray::~ByteArray()
{
    if (bytes) munmap(bytes, mapped);
}

bool ByteArray::resize(size_t size)
{
    size_t pages = WholePages(size);
    if (pages > mapped) {
        void* moved = bytes ? mremap(bytes, mapped, pages, MREMAP_MAYMOVE)
                            : mmap(nullptr, pages, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (moved == MAP_FAILED) return false;
        bytes = static_cast<char*>(moved);
        mapped = pages;
    }
    if (size < length) std::memset(bytes + size, 0, length - size);
    length = size;
    return true;
}

void ByteArray::renew(size_t size)
{
    if (bytes) munmap(bytes, mapped);
    bytes = nullptr;
    length = mapped = 0;
    resize(size);
}
