// The endings of the program: QuitProgram and the farewell after a yes.
#pragma once
#include <string>

#include "shell/session.h"

// Empty message: asks and returns unless the user says yes. Otherwise, and
// after a yes, ends the program; a failure names the newest page of History.
void QuitProgram(const Session& session, const std::string& message);
// The farewell after a yes, and exit code 0.
[[noreturn]] void QuitConfirmed();
