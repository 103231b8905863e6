// Recording a visited locator in History (common/state.h), which GoBack
// walks back through.
#pragma once
#include <string>

void PushHistory(const std::string& locator, const std::string& query);
// The newest entry becomes NextURL (its query words QueryText) and leaves
// History; with none, the page stays, after a message.
void GoBack();
