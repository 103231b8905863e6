// Writing the fetched resource to a file, byte for byte.
#pragma once
#include <string>

// false when the file was written whole; true when it could not be created
// or written (no partial file is left behind).
bool SaveBufferToFile(const std::string& name);
