// Writing the fetched resource to a file, byte for byte.
#pragma once
#include <string>

// false when the file was written whole; true when it could not be created
// (it exists already, or its directory does not) or written (no partial
// file is left behind).
bool SaveBufferToFile(const std::string& name);
// A file of that name can be opened for reading.
bool FileExists(const std::string& name);
