#include "ViewUi.h"

#include "FormWidgets.h"
#include "PictureArea.h"
#include "ProgramIcons.h"
#include "StatusLabel.h"
#include "StatusLine.h"
#include "WindowFont.h"

#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

using FormWidgets::named;

void ViewUi::setupUi(QMainWindow *window)
{
    window->setObjectName(QStringLiteral("frView"));
    window->setWindowTitle(QStringLiteral("View Camlet"));
    WindowFont::apply(window);

    auto menu = [window](const char *name, const QString &caption) {
        return named(window->menuBar()->addMenu(caption), name);
    };
    auto item = [](QMenu *owner, const char *name, const QString &caption, const char *shortcut = nullptr) {
        QAction *a = named(owner->addAction(caption), name);
        if (shortcut)
            a->setShortcut(QKeySequence(QLatin1String(shortcut)));
        return a;
    };
    File1 = menu("File1", QStringLiteral("File"));
    SavePicture = item(File1, "SavePicture", QStringLiteral("Save Picture..."), "Ctrl+S");
    SavePicture->setIcon(ProgramIcons::savePicture());
    SavePicture->setEnabled(false);
    File1->addSeparator();
    AlwaysOnTop1 = item(File1, "AlwaysOnTop1", QStringLiteral("Always On Top"), "Ctrl+T");
    AlwaysOnTop1->setCheckable(true);
    File1->addSeparator();
    Visit = item(File1, "Visit", QStringLiteral("Visit Camlet Homepage"), "Ctrl+H");
    SendEmail = item(File1, "SendEmail", QStringLiteral("Send Email"), "Ctrl+E");
    SendEmail->setIcon(ProgramIcons::sendEmail());
    SendICQ = item(File1, "SendICQ", QStringLiteral("Send ICQ Message"), "Ctrl+I");
    SendICQ->setIcon(ProgramIcons::sendIcq());
    File1->addSeparator();
    CloseWindow = item(File1, "CloseWindow", QStringLiteral("Close Window"), "Ctrl+W");
    CloseWindow->setIcon(ProgramIcons::closeWindow());

    Zoom = menu("Zoom", QStringLiteral("Zoom"));
    Zoom->setEnabled(false);
    auto *zoomGroup = new QActionGroup(window);
    zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int i = 0; i < ZoomMath::StepCount; ++i) {
        const QString caption = QString::fromLatin1(ZoomMath::caption(ZoomMath::stepAt(i)));
        pc[i] = Zoom->addAction(caption);
        pc[i]->setObjectName(QStringLiteral("pc") + QString(caption).remove(u'%'));
        pc[i]->setCheckable(true);
        zoomGroup->addAction(pc[i]);
    }

    Update1 = menu("Update1", QStringLiteral("Update"));
    Stopupdate = item(Update1, "Stopupdate", QStringLiteral("Stop update"));
    Update1->addSeparator();
    UpdateNow = item(Update1, "UpdateNow", QStringLiteral("Update Now"));

    auto *client = new QWidget(window);
    window->setCentralWidget(client);
    Image1 = named(new PictureArea(client), "Image1");
    Image1->setGeometry(0, 0, 242, 138);
    lStatus = named(new QLabel(QStringLiteral("Status:"), client), "lStatus");
    QFont bold = lStatus->font();
    bold.setBold(true);
    lStatus->setFont(bold);
    // Servers' texts are shown as written, never as markup: a status label
    // shows plain text only.
    Status = named(new StatusLabel(client), "Status");
    PictureAge = named(new StatusLabel(client), "PictureAge");
    PictureAge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusLine = new StatusLine(lStatus, Status, PictureAge);
}
