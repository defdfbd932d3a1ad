#pragma once

#include <QIcon>
#include <QStringList>

// The program's own pictures: its application icon and one icon per command,
// drawn as one set. A command shows the same icon wherever it is offered
// (menu, tool bar, pop-up menu), so callers ask for the command, not a file.
class ProgramIcons final
{
public:
    ProgramIcons() = delete;

    static QIcon application();

    static QIcon viewCamlet();
    static QIcon cameraWall();
    static QIcon searchCamlet();
    static QIcon addCamlet();
    static QIcon editCamlet();
    static QIcon deleteCamlet();
    static QIcon moveCamlet();
    static QIcon addToFavorites();
    static QIcon preferences();
    static QIcon helpTopics();
    static QIcon about();

    // The viewer's File menu.
    static QIcon savePicture();
    static QIcon sendEmail();
    static QIcon sendIcq();
    static QIcon closeWindow();

    // The resource path of every picture of the set, the application icon first.
    static QStringList allResources();
};
