// The --saveto= run: fetch one resource into a file without a screen.
#pragma once
#include <string>

[[noreturn]] void RunBatchDownload(const std::string& target);
