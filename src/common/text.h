// Small helpers on bytes of text. Standard library only.
#pragma once
#include <string>

// ASCII letters only: every other byte, UTF-8 included, stays as it is.
inline char LowerCase(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string LowerCase(std::string text)
{
    for (char& c : text) c = LowerCase(c);
    return text;
}
