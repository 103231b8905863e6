// The text reader, whose view the HTML page also uses.
#pragma once

void ReadText();
