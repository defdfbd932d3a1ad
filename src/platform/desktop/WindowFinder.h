#pragma once

#include <QString>
#include <memory>
#include <optional>

// Finds top-level windows of any program on the user's desktop by their exact
// caption, and brings one back to the front (restoring it when minimised).
// The single-instance check and the View command use it.
class WindowFinder
{
public:
    using WindowId = unsigned long;

    virtual ~WindowFinder() = default;

    virtual std::optional<WindowId> findWindow(const QString &caption) = 0;
    virtual void restoreAndActivate(WindowId window) = 0;

    // The finder of the desktop the program runs on, or nullptr on a display
    // that has no window list to search (then a local channel stands in).
    static std::unique_ptr<WindowFinder> forDesktop();
};
