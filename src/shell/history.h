// Recording a visited locator in History (common/state.h), which GoBack
// walks back through.
#pragma once
#include <string>

void PushHistory(const std::string& locator, const std::string& query);
