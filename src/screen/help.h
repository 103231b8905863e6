// The key help of the viewers and the setup notice.
#pragma once

void ShowHelp(int mode);  // 1: menu browser, 2: text reader
void ShowSetupNotice();
