// A value or the error that stands in its place: the one way a failure
// travels, from the platform's calls up to the command line. It cannot be
// dropped unread ([[nodiscard]]), and each layer names its own error type:
// platform::Expected carries a platform::Error, tesmo::Expected a Failure.
#pragma once

#include <cassert>
#include <optional>
#include <utility>
#include <variant>

namespace tesmo {

template <class T, class E>
class [[nodiscard]] BasicExpected {
public:
    using value_type = T;

    BasicExpected(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    BasicExpected(E error) : state_(std::in_place_index<1>, std::move(error)) {}

    explicit operator bool() const { return state_.index() == 0; }
    const T& operator*() const& { return std::get<0>(state_); }
    T& operator*() & { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    const T* operator->() const { return &std::get<0>(state_); }
    T* operator->() { return &std::get<0>(state_); }
    const E& error() const& { return std::get<1>(state_); }
    E&& error() && { return std::get<1>(std::move(state_)); }

private:
    std::variant<T, E> state_;
};

// Success, or the error: for a step that hands back nothing else.
template <class E>
class [[nodiscard]] BasicExpected<void, E> {
public:
    using value_type = void;

    BasicExpected() = default;
    BasicExpected(E error) : error_(std::move(error)) {}

    explicit operator bool() const { return !error_; }
    const E& error() const& {
        assert(error_);
        return *error_;
    }
    E&& error() && {
        assert(error_);
        return std::move(*error_);
    }

private:
    std::optional<E> error_;
};

}  // namespace tesmo
