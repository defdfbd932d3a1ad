#pragma once

#include <type_traits>
#include <utility>

// Puts a test's stand-in into one of the program's seams (the error box, the
// question box, the link opener, the help, the save dialog) for as long as it
// lives, and puts back whatever was there before, also when an assertion
// leaves the test early:
//
//     ScopedSeam errorBox(&ErrorBox::setHandler, [this](const QString &text) { errors << text; });
//
// The seam's setter returns the value it replaces.
template <typename Value> class [[nodiscard]] ScopedSeam final
{
public:
    using Setter = Value (*)(Value);

    ScopedSeam(Setter set, std::type_identity_t<Value> standIn) : m_set(set), m_previous(set(std::move(standIn))) {}
    ~ScopedSeam() { m_set(std::move(m_previous)); }

    ScopedSeam(const ScopedSeam &) = delete;
    ScopedSeam &operator=(const ScopedSeam &) = delete;

    // Another stand-in for the rest of the scope; the first value is still
    // what comes back at its end.
    void replace(std::type_identity_t<Value> standIn) { m_set(std::move(standIn)); }

private:
    Setter m_set;
    Value m_previous;
};

template <typename Value> ScopedSeam(Value (*)(Value), std::type_identity_t<Value>) -> ScopedSeam<Value>;
