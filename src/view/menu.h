// The gopher menu browser.
#pragma once
#include <string>
#include <string_view>

std::string MenuField(std::string_view line, int n);  // 1 type ... 5 port
std::string ItemTypeLabel(std::string_view type);
void BrowseMenu();
