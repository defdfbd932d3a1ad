#pragma once

#include <QString>

#include <utility>
#include <variant>

// What an input or output operation hands back: its value, or the text that
// says why there is none, ready to be shown to the user. Failures of the
// stores (settings, catalogue) are thrown instead and shown by ErrorBox::guard.
template <typename T> class [[nodiscard]] Outcome
{
public:
    Outcome(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    static Outcome failure(QString text) { return Outcome(std::in_place_index<1>, std::move(text)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Only when ok().
    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    T &&value() && { return std::get<0>(std::move(m_state)); }
    // Empty when ok().
    QString error() const { return ok() ? QString() : std::get<1>(m_state); }

private:
    template <std::size_t I> Outcome(std::in_place_index_t<I> index, QString text) : m_state(index, std::move(text)) {}
    std::variant<T, QString> m_state;
};

// An operation that has no value to hand back, only success or a text.
template <> class [[nodiscard]] Outcome<void>
{
public:
    Outcome() = default;
    static Outcome success() { return {}; }
    static Outcome failure(QString text)
    {
        Outcome outcome;
        outcome.m_error = std::move(text);
        outcome.m_failed = true;
        return outcome;
    }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    QString error() const { return m_error; }

private:
    QString m_error;
    bool m_failed = false;
};
