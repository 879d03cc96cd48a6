#pragma once
// Text rules of the community: Unicode-aware trimming and lengths as the
// backend's and the screens' limits count them.
#include <cstddef>
#include <string>
#include <string_view>

namespace palomir::trainer::data::community {

// `s` (UTF-8) without leading and trailing Unicode white space: spaces,
// tabs, line breaks, NEL, no-break and the other space separators. Invalid
// bytes are kept as they are.
std::string trimUnicodeSpace(std::string_view s);
// True when `s` is empty or only Unicode white space.
bool isBlankText(std::string_view s);
// Length in UTF-16 code units (a character beyond U+FFFF counts two).
std::size_t utf16Length(std::string_view s);
// ASCII letters lower-cased; every other byte unchanged.
std::string asciiLower(std::string_view s);

}  // namespace palomir::trainer::data::community
