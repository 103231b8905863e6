/*
 * Keeps an anonymous private mapping in whole pages and counts the bytes in use separately. resize
 * asks the system for memory only when more pages are needed; shrinking keeps the mapping and
 * lowers the length.
 */
#include "net/byte_array.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// A function, not a value: an array may be built before this file's values.
size_t PageBytes()
{
    static const size_t page = size_t(sysconf(_SC_PAGESIZE));
    return page;
}

size_t WholePages(size_t size) { return (size + PageBytes() - 1) / PageBytes() * PageBytes(); }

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
    // Dropped bytes are cleared now, since a later growth within the mapped pages exposes them
    // again as new ones.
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

void ByteArray::prepare(size_t from, size_t count)
{
    size_t end = std::min(from + count, length);
    if (end <= from) return;
    // madvise needs a start on a page boundary: with 4096-byte pages, from 5000 gives 4096.
    size_t first = from / PageBytes() * PageBytes();
    if (madvise(bytes + first, WholePages(end) - first, MADV_POPULATE_WRITE) == 0) return;
    volatile char* page = bytes;  // kernels before 5.14: touch each page
    // Steps from 5000 to 8192, one write per page; writing 0 is harmless only while these bytes
    // are still zero.
    for (size_t at = from; at < end; at = at / PageBytes() * PageBytes() + PageBytes())
        page[at] = 0;
}
