// The key help of the viewers and the setup notice.
#pragma once

enum class HelpMode { Menu = 1, Reader = 2 };
// Any other mode only discards the keys pending.
void ShowHelp(HelpMode mode);
void ShowSetupNotice();
