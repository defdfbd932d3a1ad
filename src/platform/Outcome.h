#pragma once

#include <QString>

#include <utility>
#include <variant>

// What an input or output operation hands back: its value, or the text that
// says why there is none, ready to be shown to the user. Failures of the
// stores (settings, catalogue) are thrown instead and shown by ErrorBox::guard.
// E is what a failure carries: the text by default; a caller that must tell
// failures apart gets them as a value it can compare.
template <typename T, typename E = QString> class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    static Outcome failure(E error) { return Outcome(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    // Empty (a default E) when ok().
    E error() const { return ok() ? E() : std::get<1>(m_state); }

private:
    template <std::size_t I> Outcome(std::in_place_index_t<I> index, E error) : m_state(index, std::move(error)) {}
    std::variant<T, E> m_state;
};

// An operation that has no value to hand back, only success or a failure.
template <typename E> class [[nodiscard]] Outcome<void, E>
{
public:
    Outcome() = default;
    static Outcome success() { return {}; }
    static Outcome failure(E error)
    {
        Outcome outcome;
        outcome.m_error = std::move(error);
        outcome.m_failed = true;
        return outcome;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    E error() const { return m_error; }

private:
    E m_error{};
    bool m_failed = false;
};
