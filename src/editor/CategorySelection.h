#pragma once

#include <cstddef>
#include <functional>

// Runs one of the main window's category selections, named by its position in
// Categories::All. The dialogs switch the main window's view only this way.
using CategorySelection = std::function<void(std::size_t category)>;
