#pragma once

#include <string>

// The object an activity log belongs to (the host's collector). Both calls may come from any
// thread at any time and return copies.
class ILogOwner {
public:
    virtual ~ILogOwner() = default;
    virtual std::string LogHostName() const = 0;
    virtual std::string LogHostAddress() const = 0;
};
