// The banner line: the first line of the program's output, written once
// the program knows where its lines go.
#pragma once

void PrintBanner();
