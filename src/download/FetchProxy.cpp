#include "FetchProxy.h"

#include "Registry.h"

FetchProxy FetchProxy::read(const QString &settingsFile)
{
    Registry store(settingsFile);
    const Registry::Key registry = store.openKey(Settings::UseProxy.keyPath(), true);
    FetchProxy proxy;
    proxy.use = registry.read(Settings::UseProxy);
    if (!proxy.use)
        return proxy;
    proxy.server = registry.read(Settings::Server);
    proxy.port = registry.read(Settings::Port);
    proxy.user = registry.read(Settings::User);
    proxy.password = registry.read(Settings::Password);
    return proxy;
}
