// A growable array of zero-filled bytes in anonymous memory: growing remaps
// it instead of copying, and new pages cost nothing until they are written.
#pragma once
#include <cstddef>

class ByteArray {
public:
    explicit ByteArray(size_t size);
    ~ByteArray();
    ByteArray(const ByteArray&) = delete;
    ByteArray& operator=(const ByteArray&) = delete;

    char* data() { return bytes; }
    const char* data() const { return bytes; }
    size_t size() const { return length; }
    // Keeps the bytes; the new ones are zero. False, with nothing changed,
    // when the memory is not available.
    bool resize(size_t size);
    // A fresh array of size zero bytes.
    void renew(size_t size);
    // Brings in the pages of bytes from..from + count - 1, all zero yet, so
    // that writing them later costs no page faults.
    void prepare(size_t from, size_t count);

private:
    char* bytes = nullptr;
    size_t length = 0;
    size_t mapped = 0;  // whole pages; the bytes between length and mapped stay zero
};
