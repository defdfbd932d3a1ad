#include "LoadedLibrary.h"

#include <QtGlobal>

#include <dlfcn.h>

void *LoadedLibrary::open(const char *fileName)
{
    void *opened = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!opened)
        qFatal("Glimmerscope cannot load %s: %s", fileName, dlerror());
    return opened;
}

void *LoadedLibrary::symbolOf(void *library, const char *name)
{
    void *symbol = dlsym(library, name);
    if (!symbol)
        qFatal("Glimmerscope cannot use a library it has loaded: it has no %s", name);
    return symbol;
}
