// The endings of the program: the quit question and QuitProgram.
#pragma once
#include <string>

// The question in a box over what is shown: true for "y" or "Y". After any
// other answer the place the box covered is drawn again.
bool UserConfirmsQuit();
// Empty message: asks and returns unless the user says yes. Otherwise, and
// after a yes, ends the program.
void QuitProgram(std::string message);
// The farewell after a yes, and exit code 0.
[[noreturn]] void QuitConfirmed();
