#pragma once

#include <QString>
#include <utility>
#include <variant>

namespace platform {

// The failure shape at the platform layer's boundaries: a value, or the reason there is none,
// in words that go into the log line ("Access denied", "o supervisor nao esta rodando").
// Operations named by the monitor's own design keep their shapes (exceptions, bool) on top.
struct Failure {
    QString reason;
};

inline Failure failure(QString reason) {
    return Failure{std::move(reason)};
}

template <typename T> class Result {
public:
    Result(T value) : m_state(std::move(value)) {}
    Result(Failure f) : m_state(std::move(f)) {}

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T& value() const { return std::get<T>(m_state); }
    const T& operator*() const { return value(); }
    const T* operator->() const { return &value(); }
    // Only on failure.
    const QString& error() const { return std::get<Failure>(m_state).reason; }

private:
    std::variant<T, Failure> m_state;
};

// Success without a value.
struct Done {};
using Status = Result<Done>;

inline Status done() {
    return Done{};
}

} // namespace platform
