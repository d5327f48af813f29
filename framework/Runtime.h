// The framework's exceptions, its one dispatch point for event handlers, and the end of the run.
#pragma once

#include <functional>
#include <stdexcept>
#include <string_view>

namespace fw {

// Raised where a nil object reference would have been used.
class NilObjectException : public std::runtime_error {
public:
    NilObjectException() : std::runtime_error("NilObjectException") {}
};

// Raised where an object is not of the class it is converted to.
class IllegalCastException : public std::runtime_error {
public:
    IllegalCastException() : std::runtime_error("IllegalCastException") {}
};

// The object a reference points to; NilObjectException when the reference is nil.
template <class Ref> auto& Need(const Ref& reference) {
    if (!reference)
        throw NilObjectException();
    return *reference;
}

// Runs one event handler. An exception that leaves it ends the handler and nothing else: one line
// naming the exception and the handler goes to standard error, and the event loop goes on.
void Dispatch(std::string_view handler, const std::function<void()>& body);

// Ends the event loop; the process then exits with `code`.
void Quit(int code = 0);

} // namespace fw
