#include "shell/cmdline.h"

int main(int argc, char** argv)
{
    ApplyArguments(argc, argv);
    return 0;
}
