#include "WindowFinder.h"

#include "X11WindowFinder.h"

#include <cstdlib>
#include <cstring>

std::unique_ptr<WindowFinder> WindowFinder::forDesktop()
{
    // Qt picks its display back end the same way: xcb unless told otherwise.
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0)
        return nullptr;
    return X11WindowFinder::connect();
}
