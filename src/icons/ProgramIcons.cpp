#include "ProgramIcons.h"

// Outside any namespace: the macro declares the resource's global initialiser.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace {

// A resource compiled into a static library is only registered when something
// asks for it; every icon comes through here.
void registerResources()
{
    static const bool registered = [] {
        initIconResources();
        return true;
    }();
    Q_UNUSED(registered);
}

QString resource(const char *name)
{
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
}

QIcon icon(const char *name)
{
    registerResources();
    return QIcon(resource(name));
}

constexpr const char *AllNames[] = {
    "glimmerscope",  "view-camlet",  "search-camlet",    "add-camlet",  "edit-camlet",
    "delete-camlet", "move-camlet",  "add-to-favorites", "preferences", "help-topics",
    "about",         "save-picture", "send-email",       "send-icq",    "close-window",
};

} // namespace

QIcon ProgramIcons::application()
{
    return icon("glimmerscope");
}

QIcon ProgramIcons::viewCamlet()
{
    return icon("view-camlet");
}

QIcon ProgramIcons::cameraWall()
{
    return icon("camera-wall");
}

QIcon ProgramIcons::searchCamlet()
{
    return icon("search-camlet");
}

QIcon ProgramIcons::addCamlet()
{
    return icon("add-camlet");
}

QIcon ProgramIcons::editCamlet()
{
    return icon("edit-camlet");
}

QIcon ProgramIcons::deleteCamlet()
{
    return icon("delete-camlet");
}

QIcon ProgramIcons::moveCamlet()
{
    return icon("move-camlet");
}

QIcon ProgramIcons::addToFavorites()
{
    return icon("add-to-favorites");
}

QIcon ProgramIcons::preferences()
{
    return icon("preferences");
}

QIcon ProgramIcons::helpTopics()
{
    return icon("help-topics");
}

QIcon ProgramIcons::about()
{
    return icon("about");
}

QIcon ProgramIcons::savePicture()
{
    return icon("save-picture");
}

QIcon ProgramIcons::sendEmail()
{
    return icon("send-email");
}

QIcon ProgramIcons::sendIcq()
{
    return icon("send-icq");
}

QIcon ProgramIcons::closeWindow()
{
    return icon("close-window");
}

QStringList ProgramIcons::allResources()
{
    registerResources();
    QStringList paths;
    for (const char *name : AllNames)
        paths << resource(name);
    return paths;
}
