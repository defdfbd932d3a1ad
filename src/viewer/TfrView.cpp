#include "TfrView.h"

#include "AutosaveWriter.h"
#include "CatalogTable.h"
#include "ErrorBox.h"
#include "JpegDecoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PictureFileName.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SettingsKeys.h"
#include "WavPlayer.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>

namespace {

QString multimediaKey()
{
    return QString::fromLatin1(SettingsKeys::Multimedia);
}

} // namespace

TfrView::TfrView(CatalogTable *table, const QString &settingsFile)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settingsFile(settingsFile.isEmpty() ? SettingsFile::defaultPath() : settingsFile)
{
    setObjectName(QStringLiteral("frView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("View Camlet"));
    QFont smallFont = font();
    smallFont.setPixelSize(11);
    setFont(smallFont);

    File1 = menuBar()->addMenu(QStringLiteral("File"));
    SavePicture = File1->addAction(QStringLiteral("Save Picture..."));
    SavePicture->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    SavePicture->setEnabled(false);
    File1->addSeparator();
    AlwaysOnTop1 = File1->addAction(QStringLiteral("Always On Top"));
    AlwaysOnTop1->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    AlwaysOnTop1->setCheckable(true);
    File1->addSeparator();
    Visit = File1->addAction(QStringLiteral("Visit Camlet Homepage"));
    Visit->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    SendEmail = File1->addAction(QStringLiteral("Send Email"));
    SendEmail->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    SendICQ = File1->addAction(QStringLiteral("Send ICQ Message"));
    SendICQ->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    File1->addSeparator();
    CloseWindow = File1->addAction(QStringLiteral("Close Window"));
    CloseWindow->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    connect(CloseWindow, &QAction::triggered, this, &TfrView::CloseWindowClick);

    Zoom = menuBar()->addMenu(QStringLiteral("Zoom"));
    Zoom->setEnabled(false);
    auto *zoomGroup = new QActionGroup(this);
    zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (int i = 0; i < ZoomMath::StepCount; ++i) {
        const ZoomMath::Step step = ZoomMath::stepAt(i);
        pc[i] = Zoom->addAction(QString::fromLatin1(ZoomMath::caption(step)));
        pc[i]->setCheckable(true);
        zoomGroup->addAction(pc[i]);
        connect(pc[i], &QAction::triggered, this, [this, step] { zoomClick(step); });
    }

    Update1 = menuBar()->addMenu(QStringLiteral("Update"));
    Stopupdate = Update1->addAction(QStringLiteral("Stop update"));
    Update1->addSeparator();
    UpdateNow = Update1->addAction(QStringLiteral("Update Now"));
    connect(Stopupdate, &QAction::triggered, this, &TfrView::StopupdateClick);
    connect(UpdateNow, &QAction::triggered, this, [this] { ErrorBox::guard([this] { UpdateNowClick(); }); });

    auto *client = new QWidget(this);
    setCentralWidget(client);
    Image1 = new PictureArea(client);
    Image1->setGeometry(0, 0, 242, 138);
    lStatus = new QLabel(QStringLiteral("Status:"), client);
    QFont bold = lStatus->font();
    bold.setBold(true);
    lStatus->setFont(bold);
    Status = new QLabel(client);
    Status->setObjectName(QStringLiteral("Status"));

    Timer_create = new QTimer(this);
    Timer_create->setInterval(500);
    connect(Timer_create, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { Timer_createTimer(); }); });
    Timer = new QTimer(this);
    Timer->setInterval(1000);
    connect(Timer, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { TimerTimer(); }); });

    Http = new PictureFetch(this, m_settingsFile);
    connect(Http, &PictureFetch::statusText, this, &TfrView::HttpDocData);
    connect(Http, &PictureFetch::documentEnd, this, [this] { ErrorBox::guard([this] { HttpDocEnd(); }); });
    connect(Http, &PictureFetch::finished, this, [this](bool success) { HttpRequestDone(success); });
    WaveFile1 = new WavPlayer(this);

    FormCreate(table);
}

TfrView::~TfrView() = default;

void TfrView::FormCreate(CatalogTable *table)
{
    applySizeRule(); // the 250 x 200 window of a viewer without a picture
    CloseRequested = false;
    UpdateCanceled = false;
    UpdateNow->setEnabled(false);

    CamURL = table->fieldAsString(QStringLiteral("PictureURL"));
    CamName = table->fieldAsString(QStringLiteral("Name"));
    UpdateSeconds = qint32(table->fieldAsInteger(QStringLiteral("Update")));
    const QString icq = table->fieldAsString(QStringLiteral("Icq"));
    if (icq == QLatin1String("0"))
        SendICQ->setEnabled(false);
    else
        CamICQ = icq;
    const QString email = table->fieldAsString(QStringLiteral("Email"));
    if (email.isEmpty())
        SendEmail->setEnabled(false);
    else
        CamEmail = email;
    const QString homepage = table->fieldAsString(QStringLiteral("Homepage"));
    if (homepage.isEmpty())
        Visit->setEnabled(false);
    else
        CamHomepage = homepage;

    if (UpdateSeconds == 0)
        UpdateSeconds = 15;
    Image1->clear();
    Timer_create->start();
    Status->setText(QStringLiteral("Connecting..."));
}

void TfrView::Timer_createTimer()
{
    Timer_create->stop();
    DownloadPicture();
}

void TfrView::DownloadPicture()
{
    UpdateNow->setEnabled(false);
    TempFileName.clear();
    UpdateCanceled = false;
    PictureFileName.clear();

    // A private folder of this user instead of a shared one with guessable names.
    QString folder = PrivateTempFolder::path();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';

    {
        Registry registry(m_settingsFile);
        registry.openKey(multimediaKey(), true);
        const QString mask = registry.readString(QStringLiteral("Mask"));
        registry.closeKey();
        PictureFileName = PictureFileName::BuildPictureFileName(CamName, QDateTime::currentDateTime(), mask);
    }
    TempFileName = folder + PictureFileName;
    Http->start(CamURL, TempFileName);
}

void TfrView::HttpDocData(const QString &text)
{
    Status->setText(text);
}

void TfrView::HttpDocEnd()
{
    if (UpdateCanceled)
        return;
    QString problem;
    try {
        PlayNewPictureSound();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    SecondsWaited = 0;
    Timer->setInterval(1000);
    Timer->start();
    Zoom->setEnabled(true);
    Stopupdate->setEnabled(true);
    UpdateNow->setEnabled(true);
    SavePicture->setEnabled(true);
    Status->setText(QStringLiteral("OK"));

    // A picture that cannot be shown leaves the previous one; the cycle goes on.
    QFile file(TempFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        Status->setText(QStringLiteral("Cannot read the downloaded picture: %1").arg(file.errorString()));
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const JpegDecoder::Result decoded = JpegDecoder::decodeData(bytes);
    if (!decoded.ok()) {
        Status->setText(QStringLiteral("Not a picture: %1").arg(decoded.error));
        return;
    }
    m_pictureBytes = bytes;
    if (!Image1->hasPicture())
        Image1->resize(decoded.image.size()); // the first picture sizes the area
    Image1->setPicture(decoded.image);
    AspectRatio = double(Image1->width()) / double(Image1->height());
    if (decoded.image.width() == Image1->width())
        pc[int(ZoomMath::Step::pc100)]->trigger();

    try {
        const QString failed = AutosavePicture();
        if (!failed.isEmpty())
            problem = failed;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!problem.isEmpty())
        Status->setText(problem);
}

void TfrView::HttpRequestDone(bool success)
{
    if (!success) {
        // The failure's own status text is already on the status line.
        Stopupdate->setEnabled(false);
        UpdateNow->setEnabled(true);
    }
    if (!TempFileName.isEmpty())
        QFile::remove(TempFileName);
    if (!success && CloseRequested)
        close();
}

void TfrView::TimerTimer()
{
    if (SecondsWaited == UpdateSeconds) {
        Timer->stop();
        DownloadPicture();
        return;
    }
    ++SecondsWaited;
    Status->setText(QStringLiteral("Please wait %1 seconds for update").arg(UpdateSeconds - SecondsWaited));
}

void TfrView::StopupdateClick()
{
    Timer->stop();
    UpdateCanceled = true;
    if (Http->isRunning())
        Http->abort();
    Status->setText(QStringLiteral("Update canceled"));
    Stopupdate->setEnabled(false);
    UpdateNow->setEnabled(true);
}

void TfrView::UpdateNowClick()
{
    Timer->stop();
    UpdateNow->setEnabled(false);
    Stopupdate->setEnabled(true);
    DownloadPicture();
}

void TfrView::CloseWindowClick()
{
    close();
}

void TfrView::closeEvent(QCloseEvent *event)
{
    if (Http->isRunning()) {
        // Closed in the failure steps of the aborted download.
        UpdateCanceled = true;
        Http->abort();
        CloseRequested = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// Each reads the settings afresh; the local accessor closes its key when it
// goes, also when a read fails.
void TfrView::PlayNewPictureSound()
{
    Registry registry(m_settingsFile);
    registry.openKey(multimediaKey(), false);
    if (registry.readBool(QStringLiteral("PlaySound")))
        WaveFile1->play(registry.readString(QStringLiteral("WavFile")));
}

QString TfrView::AutosavePicture()
{
    Registry registry(m_settingsFile);
    registry.openKey(multimediaKey(), false);
    if (!registry.readBool(QStringLiteral("AutoSave")))
        return {};
    return AutosaveWriter::writePicture(registry.readString(QStringLiteral("Directory")), PictureFileName,
                                        m_pictureBytes);
}

// --- zoom and the size rule -------------------------------------------------

void TfrView::zoomClick(ZoomMath::Step step)
{
    if (!Image1->hasPicture())
        return;
    Image1->move(0, 0);
    const QSize wanted = ZoomMath::zoomedSize(Image1->picture().size(), step);
    WantedWidth = wanted.width();
    WantedHeight = wanted.height();
    FitPictureToScreen();
    pc[int(step)]->setChecked(true);
}

void TfrView::FitPictureToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const ZoomMath::Fit fit =
        ZoomMath::FitPictureToScreen(QSize(WantedWidth, WantedHeight), AspectRatio, screen->size());
    if (fit.moveWindowToTopLeft)
        move(0, 0);
    Image1->resize(fit.area);
    applySizeRule();
    Image1->move(ZoomMath::centredAreaPosition(Image1->pos(), Image1->size(), specClientSize()));
}

QSize TfrView::frameSize() const
{
    // What the window has beyond the picture's client area: the window
    // manager's frame (known once shown) and the menu bar.
    const QSize decorations = frameGeometry().size() - size();
    return decorations + QSize(0, menuBar()->sizeHint().height());
}

QSize TfrView::specClientSize() const
{
    return centralWidget()->size();
}

void TfrView::applySizeRule()
{
    const QSize outer = ZoomMath::windowSizeForArea(Image1->size(), frameSize());
    const QSize decorations = frameGeometry().size() - size();
    setFixedSize(outer - decorations);
    const int statusTop = height() - menuBar()->sizeHint().height() - 15;
    centralWidget()->setFixedSize(width(), height() - menuBar()->sizeHint().height());
    lStatus->setGeometry(1, statusTop, 44, 13);
    Status->setGeometry(46, statusTop, qMax(0, width() - 46), 13);
}
