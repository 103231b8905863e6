// HTML pages shown as text, after a fixed nine-pass rewrite.
#pragma once
#include <string>
#include <string_view>

#include "view/viewer.h"

// Patterns are given in lower case and match letters of any case. The
// search resumes at the inserted replacement, which must be shorter than the
// pattern (so that the rewriting ends).
void ReplaceText(std::string& text, const std::string& pattern, const std::string& replacement);
// Overwrites every occurrence with as many spaces.
void BlankText(std::string& text, const std::string& pattern);
// Each tag leaves one space; an unclosed "<" takes the rest of the text.
void StripTags(std::string& text);
// The nine passes, each announced in a message box.
std::string ConvertHtml(std::string_view page);
// page: the HTML bytes; here: their locator.
ViewerChoice ReadHtml(std::string_view page, const std::string& here, const QuitQuestion& quits);
