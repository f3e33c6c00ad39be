// Results of host operations that can fail for a reason worth telling the user: either a
// value or one line of error text.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace ffglhost {

template <typename T>
class Expected {
public:
    static Expected Success(T value) { return Expected(std::move(value), {}); }
    static Expected Failure(std::string error) { return Expected(std::nullopt, std::move(error)); }

    explicit operator bool() const { return m_value.has_value(); }
    bool HasValue() const { return m_value.has_value(); }

    T& operator*()
    {
        assert(m_value);
        return *m_value;
    }
    const T& operator*() const
    {
        assert(m_value);
        return *m_value;
    }
    T* operator->()
    {
        assert(m_value);
        return &*m_value;
    }
    const T* operator->() const
    {
        assert(m_value);
        return &*m_value;
    }

    // Moves the value out; only valid when there is one.
    T Take()
    {
        assert(m_value);
        return std::move(*m_value);
    }

    // Empty when there is a value.
    const std::string& Error() const { return m_error; }

private:
    Expected(std::optional<T> value, std::string error) : m_value(std::move(value)), m_error(std::move(error)) {}

    std::optional<T> m_value;
    std::string m_error;
};

// Success or one line of error text, for operations that produce no value.
class Status {
public:
    static Status Ok() { return Status({}); }
    static Status Failure(std::string error)
    {
        return Status(error.empty() ? std::string("failed") : std::move(error));
    }

    explicit operator bool() const { return m_error.empty(); }
    bool IsOk() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

private:
    explicit Status(std::string error) : m_error(std::move(error)) {}
    std::string m_error;
};

} // namespace ffglhost
