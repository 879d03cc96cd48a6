#pragma once
#include <map>
#include <string>

namespace palomir::trainer::data::auth {

// Redirect address a caller passes to startOAuth when it has no other.
inline constexpr const char* defaultOAuthRedirect = "zentavo://auth-callback";

// Pairs of the fragment, then of the query; the first occurrence of a key wins.
std::map<std::string, std::string> parseCallbackParams(const std::string& address);
// Every byte but ASCII letters and digits becomes %XX.
std::string percentEncodeAll(const std::string& s);
std::string percentDecode(const std::string& s);

}  // namespace palomir::trainer::data::auth
