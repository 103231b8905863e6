// The --saveto= run: fetch one resource into a file without a screen.
#pragma once
#include <string>

#include "shell/session.h"

// target: the text after "--saveto=". Reports in lines from then on.
[[noreturn]] void RunBatchDownload(Session& session, const std::string& target);
