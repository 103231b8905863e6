// The key help of the viewers and the setup notice.
#pragma once

enum class HelpMode { Menu = 1, Reader = 2 };
// Until a key, which never reaches the viewer.
void ShowHelp(HelpMode mode);
void ShowSetupNotice();
