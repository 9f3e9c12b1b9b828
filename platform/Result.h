#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace quorvel {

// An error that crosses a layer boundary as a value: a code the caller can act on and a text
// fit to show. The text never carries a secret.
struct Error
{
    int code = 0;
    QString message;
};

template<typename T>
class Result
{
public:
    Result(T value) : m_data(std::move(value)) {}
    Result(Error error) : m_data(std::move(error)) {}

    static Result failure(int code, const QString &message) { return Result(Error{code, message}); }

    bool ok() const { return std::holds_alternative<T>(m_data); }
    explicit operator bool() const { return ok(); }

    const T &value() const { return std::get<T>(m_data); }
    T &value() { return std::get<T>(m_data); }
    T valueOr(T fallback) const { return ok() ? value() : std::move(fallback); }

    const Error &error() const { return std::get<Error>(m_data); }
    int code() const { return ok() ? 0 : error().code; }
    QString message() const { return ok() ? QString() : error().message; }

private:
    std::variant<T, Error> m_data;
};

template<>
class Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_ok(false), m_error(std::move(error)) {}

    static Result success() { return Result(); }
    static Result failure(int code, const QString &message) { return Result(Error{code, message}); }

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }
    const Error &error() const { return m_error; }
    int code() const { return m_ok ? 0 : m_error.code; }
    QString message() const { return m_ok ? QString() : m_error.message; }

private:
    bool m_ok = true;
    Error m_error;
};

} // namespace quorvel
