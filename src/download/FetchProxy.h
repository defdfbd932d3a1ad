#pragma once

#include <QString>

// The proxy part of the settings, as the downloads use it.
struct FetchProxy
{
    bool use = false;
    QString server, port, user, password;

    // Only "UseProxy" is read when it is off. Throws SettingsError.
    static FetchProxy read(const QString &settingsFile);
};
