#pragma once

#include <cstring>

// A shared library opened at the first call into it instead of linked, and
// the functions taken from it: the shims that stand in for libcurl and
// OpenSSL use it. A library or function that is missing ends the program with
// a message naming it, since the installation is then broken.
class LoadedLibrary final
{
public:
    // Opens the library by its file name (as "libcurl.so.4").
    static void *open(const char *fileName);

    template <typename Function> static Function resolve(void *library, const char *name)
    {
        void *symbol = symbolOf(library, name);
        Function function = nullptr;
        static_assert(sizeof function == sizeof symbol);
        std::memcpy(&function, &symbol, sizeof function);
        return function;
    }

private:
    static void *symbolOf(void *library, const char *name);
};
