// The exception classes of the system. Every exception the system throws derives from
// Exception (itself a std::exception), so protected loaders can catch exactly these.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// A value or object of one kind cannot be assigned to another.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// A stream could not be read, written, created or opened.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};
class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// A list index out of range or a list used wrongly.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// A component name that is invalid or already taken by a sibling.
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// A class name that is not registered, or a property that does not exist.
class EClassNotFound : public Exception {
public:
    using Exception::Exception;
};

// The silent exception: ends an operation without telling the user; the application's
// exception handler drops it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
};
