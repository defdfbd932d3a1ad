#pragma once

#include <QString>
#include <stdexcept>

// A failed read or write of the settings store. The text is shown to the user
// as it stands ("Failed to get data for 'Splash'").
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(const QString &text) : std::runtime_error(text.toStdString()) {}
};
