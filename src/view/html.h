// HTML pages shown as text, after a fixed nine-pass rewrite.
#pragma once
#include <string>

void ReplaceText(std::string& text, const std::string& pattern, const std::string& replacement);
void BlankText(std::string& text, const std::string& pattern);
void StripTags(std::string& text);
void ReadHtml();
