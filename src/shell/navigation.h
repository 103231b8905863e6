// The shell room: start-up and the command line, the navigation loop, the
// history, quitting, saving, batch mode and the watches of a fetch. It may
// include every room below it and is the only one that writes the
// navigation's values, calls GoBack and ends the program.
//
// The interactive mode: screen set-up and the navigation loop.
#pragma once
#include <string>

#include "view/viewer.h"

// The locator if valid, else what the user types until it is.
std::string PromptUntilValid(std::string locator);
// A step's way on when it had nothing to show: back in History, or the
// address prompt when History is empty.
void RecoverFromSkip();
// What the user chose in a viewer, done: NextURL set, or the program ended.
void ActOnChoice(const ViewerChoice& choice);
// Never returns: the program ends in QuitProgram.
[[noreturn]] void RunInteractive();
