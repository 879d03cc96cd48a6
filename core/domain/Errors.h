#pragma once
#include <stdexcept>
#include <string>

namespace palomir::trainer::domain {

// A value or argument the rules refuse; what() is the user-facing message.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// An operation called in a state that does not allow it.
class StateError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace palomir::trainer::domain
