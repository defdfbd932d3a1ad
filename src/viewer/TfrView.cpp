#include "TfrView.h"

#include "AutosaveWriter.h"
#include "CamletLinks.h"
#include "CatalogTable.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "HelpSystem.h"
#include "JpegDecoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PictureFetchError.h"
#include "PictureFileName.h"
#include "PrivateTempFolder.h"
#include "ProgramIcons.h"
#include "Registry.h"
#include "SavePictureDialog.h"
#include "ViewerTexts.h"
#include "WavPlayer.h"
#include "WindowFont.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace {

constexpr int ViewerHelpContext = 10;

template <class T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace

TfrView::TfrView(CatalogTable *table, const QString &settingsFile)
    : QMainWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_settingsFile(settingsFile.isEmpty() ? SettingsFile::defaultPath() : settingsFile)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui.setupUi(this);
    connect(m_ui.SavePicture, &QAction::triggered, this, &TfrView::SavePictureClick);
    connect(m_ui.AlwaysOnTop1, &QAction::triggered, this, &TfrView::AlwaysOnTop1Click);
    connect(m_ui.Visit, &QAction::triggered, this, &TfrView::VisitClick);
    connect(m_ui.SendEmail, &QAction::triggered, this, &TfrView::SendEmailClick);
    connect(m_ui.SendICQ, &QAction::triggered, this, [this] { ErrorBox::guard([this] { SendICQClick(); }); });
    connect(m_ui.CloseWindow, &QAction::triggered, this, &TfrView::CloseWindowClick);
    // F1 opens the viewer's help topic.
    connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
            [] { HelpSystem::showContext(ViewerHelpContext); });
    for (int i = 0; i < ZoomMath::StepCount; ++i)
        connect(m_ui.pc[i], &QAction::triggered, this, [this, step = ZoomMath::stepAt(i)] { zoomClick(step); });
    connect(m_ui.Stopupdate, &QAction::triggered, this, &TfrView::StopupdateClick);
    connect(m_ui.UpdateNow, &QAction::triggered, this, [this] { ErrorBox::guard([this] { UpdateNowClick(); }); });

    m_createTimer = named(new QTimer(this), "Timer_create");
    m_createTimer->setInterval(500);
    connect(m_createTimer, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { Timer_createTimer(); }); });
    m_timer = named(new QTimer(this), "Timer");
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { ErrorBox::guard([this] { TimerTimer(); }); });

    m_http = named(new PictureFetch(this, m_settingsFile), "Http");
    connect(m_http, &PictureFetch::statusText, this, &TfrView::HttpDocData);
    connect(m_http, &PictureFetch::documentEnd, this, [this] { ErrorBox::guard([this] { HttpDocEnd(); }); });
    connect(m_http, &PictureFetch::finished, this, [this](bool success) { HttpRequestDone(success); });
    m_decoder = new PictureDecodeWorker(this);
    connect(m_decoder, &PictureDecodeWorker::decoded, this,
            [this](const PictureDecodeWorker::Outcome &outcome) { ErrorBox::guard([&] { pictureDecoded(outcome); }); });
    m_waveFile = named(new WavPlayer(this), "WaveFile1");

    FormCreate(table);
}

TfrView::~TfrView()
{
    // Destroyed in the middle of a download (its owner went first): the end
    // of the download that deletes the temporary file will not come.
    if (m_http->isRunning() && !m_tempFileName.isEmpty())
        QFile::remove(m_tempFileName);
}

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
    Status = named(new QLabel(client), "Status");
    // Servers' texts are shown as written, never as markup.
    Status->setTextFormat(Qt::PlainText);
}

void TfrView::FormCreate(CatalogTable *table)
{
    applySizeRule(); // the 250 x 200 window of a viewer without a picture
    m_closeRequested = false;
    m_updateCanceled = false;
    m_ui.UpdateNow->setEnabled(false);

    m_camUrl = table->fieldAsString(QStringLiteral("PictureURL"));
    m_camName = table->fieldAsString(QStringLiteral("Name"));
    m_updateSeconds = qint32(table->fieldAsInteger(QStringLiteral("Update")));
    const QString icq = table->fieldAsString(QStringLiteral("Icq"));
    if (icq == QLatin1String("0"))
        m_ui.SendICQ->setEnabled(false);
    else
        m_camIcq = icq;
    const QString email = table->fieldAsString(QStringLiteral("Email"));
    if (email.isEmpty())
        m_ui.SendEmail->setEnabled(false);
    else
        m_camEmail = email;
    const QString homepage = table->fieldAsString(QStringLiteral("Homepage"));
    if (homepage.isEmpty())
        m_ui.Visit->setEnabled(false);
    else
        m_camHomepage = homepage;

    if (m_updateSeconds == 0)
        m_updateSeconds = 15;
    m_ui.Image1->clear();
    m_createTimer->start();
    m_ui.Status->setText(ViewerTexts::connecting());
}

void TfrView::Timer_createTimer()
{
    m_createTimer->stop();
    DownloadPicture();
}

void TfrView::DownloadPicture()
{
    // One download at a time: a start while one runs changes nothing, so the
    // running download keeps its file names and its picture.
    if (m_http->isRunning())
        return;
    m_ui.UpdateNow->setEnabled(false);
    m_tempFileName.clear();
    m_updateCanceled = false;
    m_pictureFileName.clear();

    // A private folder of this user instead of a shared one with guessable names.
    QString folder = PrivateTempFolder::path();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';

    {
        Registry registry(m_settingsFile);
        const QString mask = registry.openKey(Settings::Mask.keyPath(), true).read(Settings::Mask);
        const Outcome<QString> name =
            PictureFileName::buildPictureFileName(m_camName, QDateTime::currentDateTime(), mask);
        // Without a name the file to create would be the folder itself; say
        // what is wrong instead of what the file system makes of that.
        if (!name)
            throw PictureFetchError(name.error());
        m_pictureFileName = name.value();
    }
    m_tempFileName = folder + m_pictureFileName;
    m_http->start(m_camUrl, m_tempFileName);
}

void TfrView::HttpDocData(const QString &text)
{
    m_ui.Status->setText(text);
}

void TfrView::HttpDocEnd()
{
    if (m_updateCanceled)
        return;
    QString problem;
    try {
        PlayNewPictureSound();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    m_secondsWaited = 0;
    m_timer->setInterval(1000);
    m_timer->start();
    m_ui.Zoom->setEnabled(true);
    m_ui.Stopupdate->setEnabled(true);
    m_ui.UpdateNow->setEnabled(true);
    m_ui.SavePicture->setEnabled(true);
    m_ui.Status->setText(ViewerTexts::pictureShown());

    // Decoding a large picture takes long: it happens on the decoding thread
    // and the rest of the document end follows when the picture is back. The
    // file is opened now, so its deletion at the end of the download is no
    // matter.
    m_docEndProblem = problem;
    m_decodeTicket = m_decoder->decode(m_tempFileName, m_http->maxBodySize());
}

void TfrView::pictureDecoded(const PictureDecodeWorker::Outcome &outcome)
{
    if (outcome.ticket != m_decodeTicket)
        return; // a later picture has arrived meanwhile
    QString problem = m_docEndProblem;
    m_docEndProblem.clear();
    // A picture that cannot be shown leaves the previous one; the cycle goes on.
    if (!outcome.readError.isEmpty()) {
        m_ui.Status->setText(ViewerTexts::cannotReadPicture(outcome.readError));
        return;
    }
    const JpegDecoder::Result &decoded = outcome.picture;
    if (!decoded.ok()) {
        m_ui.Status->setText(ViewerTexts::notAPicture(decoded.error));
        return;
    }
    m_pictureBytes = outcome.bytes;
    if (!m_ui.Image1->hasPicture())
        m_ui.Image1->resize(decoded.image.size()); // the first picture sizes the area
    m_ui.Image1->setPicture(decoded.image);
    m_aspectRatio = double(m_ui.Image1->width()) / double(m_ui.Image1->height());
    if (decoded.image.width() == m_ui.Image1->width())
        m_ui.pc[int(ZoomMath::Step::pc100)]->trigger();

    try {
        const QString failed = AutosavePicture();
        if (!failed.isEmpty())
            problem = failed;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!problem.isEmpty())
        m_ui.Status->setText(problem);
}

void TfrView::HttpRequestDone(bool success)
{
    if (!success) {
        // The failure's own status text is already on the status line.
        m_ui.Stopupdate->setEnabled(false);
        m_ui.UpdateNow->setEnabled(true);
    }
    if (!m_tempFileName.isEmpty())
        QFile::remove(m_tempFileName);
    if (!success && m_closeRequested)
        close();
}

void TfrView::TimerTimer()
{
    if (m_secondsWaited == m_updateSeconds) {
        m_timer->stop();
        DownloadPicture();
        return;
    }
    ++m_secondsWaited;
    m_ui.Status->setText(ViewerTexts::waitForUpdate(m_updateSeconds - m_secondsWaited));
}

void TfrView::StopupdateClick()
{
    m_timer->stop();
    m_updateCanceled = true;
    if (m_http->isRunning())
        m_http->abort();
    m_ui.Status->setText(ViewerTexts::updateCanceled());
    m_ui.Stopupdate->setEnabled(false);
    m_ui.UpdateNow->setEnabled(true);
}

void TfrView::UpdateNowClick()
{
    // The first download may not have started yet: this one replaces it.
    m_createTimer->stop();
    m_timer->stop();
    m_ui.UpdateNow->setEnabled(false);
    m_ui.Stopupdate->setEnabled(true);
    DownloadPicture();
}

void TfrView::CloseWindowClick()
{
    close();
}

void TfrView::SavePictureClick()
{
    // The first picture may still be decoding: there is nothing on display to save yet.
    if (m_pictureBytes.isEmpty())
        return;
    const QString path = SavePictureDialog::choose(this, m_pictureFileName);
    if (path.isEmpty())
        return;
    // Written to a new file that replaces the old one only when complete, so a
    // full disk cannot leave a truncated picture in place of a good one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_pictureBytes) != m_pictureBytes.size() || !file.commit()) {
        ErrorBox::show(ViewerTexts::cannotSavePicture(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void TfrView::AlwaysOnTop1Click()
{
    // The action has already toggled its check mark. The flag goes to the
    // existing window: changing the widget's flags would make the window anew,
    // hidden and at a new place.
    const bool onTop = m_ui.AlwaysOnTop1->isChecked();
    overrideWindowFlags(windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop));
    if (QWindow *window = windowHandle())
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

void TfrView::VisitClick()
{
    DesktopLinks::open(CamletLinks::homepageAddress(m_camHomepage));
}

void TfrView::SendEmailClick()
{
    DesktopLinks::open(CamletLinks::emailAddress(m_camEmail));
}

void TfrView::SendICQClick()
{
    QString fromUin, fromEmail;
    {
        Registry registry(m_settingsFile);
        const Registry::Key user = registry.openKey(Settings::Icq.keyPath(), true);
        fromUin = user.read(Settings::Icq);
        fromEmail = user.read(Settings::Email);
    }
    Q_EMIT icqMessageRequested(fromUin, fromEmail, windowTitle(), m_camIcq);
}

void TfrView::closeEvent(QCloseEvent *event)
{
    if (m_http->isRunning()) {
        // Closed in the failure steps of the aborted download.
        m_updateCanceled = true;
        m_http->abort();
        m_closeRequested = true;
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
    const Registry::Key multimedia = registry.openKey(Settings::PlaySound.keyPath(), false);
    if (multimedia.read(Settings::PlaySound))
        m_waveFile->play(multimedia.read(Settings::WavFile));
}

QString TfrView::AutosavePicture()
{
    Registry registry(m_settingsFile);
    const Registry::Key multimedia = registry.openKey(Settings::Autosave.keyPath(), false);
    if (!multimedia.read(Settings::Autosave))
        return {};
    return AutosaveWriter::writePicture(multimedia.read(Settings::Directory), m_pictureFileName, m_pictureBytes)
        .error();
}

// --- zoom and the size rule -------------------------------------------------

void TfrView::zoomClick(ZoomMath::Step step)
{
    if (!m_ui.Image1->hasPicture())
        return;
    m_ui.Image1->move(0, 0);
    const QSize wanted = ZoomMath::zoomedSize(m_ui.Image1->picture().size(), step);
    m_wantedWidth = wanted.width();
    m_wantedHeight = wanted.height();
    FitPictureToScreen();
    m_ui.pc[int(step)]->setChecked(true);
}

void TfrView::FitPictureToScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const ZoomMath::Fit fit =
        ZoomMath::fitPictureToScreen(QSize(m_wantedWidth, m_wantedHeight), m_aspectRatio, screen->size());
    if (fit.moveWindowToTopLeft)
        move(0, 0);
    m_ui.Image1->resize(fit.area);
    applySizeRule();
    m_ui.Image1->move(ZoomMath::centredAreaPosition(m_ui.Image1->pos(), m_ui.Image1->size(), specClientSize()));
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
    const QSize outer = ZoomMath::windowSizeForArea(m_ui.Image1->size(), frameSize());
    const QSize decorations = frameGeometry().size() - size();
    setFixedSize(outer - decorations);
    // The status text sits in the lower 15 pixels of the status line.
    const int statusTop = height() - menuBar()->sizeHint().height() - (ZoomMath::StatusLineHeight - 2);
    centralWidget()->setFixedSize(width(), height() - menuBar()->sizeHint().height());
    m_ui.lStatus->setGeometry(1, statusTop, 44, 13);
    m_ui.Status->setGeometry(46, statusTop, qMax(0, width() - 46), 13);
}
