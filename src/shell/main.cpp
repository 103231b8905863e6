// The entry point: the terminal first, then the banner and the command line,
// then the interactive mode, which ends the program itself.
#include "screen/terminal.h"
#include "screen/tty.h"
#include "shell/cmdline.h"
#include "shell/navigation.h"

int main(int argc, char** argv)
{
    Term = StartTerminal();
    PrintBanner();
    ApplyArguments(argc, argv);
    RunInteractive();
}
