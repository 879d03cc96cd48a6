#pragma once
// Lets GoogleTest show records in their text form in failure messages.
#include <ostream>

namespace palomir::trainer::domain {

template <class T>
    requires requires(const T& v) { v.toString(); }
void PrintTo(const T& value, std::ostream* os) {
    *os << value.toString();
}

}  // namespace palomir::trainer::domain
