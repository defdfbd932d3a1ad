#include "TfrView.h"

#include "AutosaveRetention.h"
#include "AutosaveWriter.h"
#include "CamletLinks.h"
#include "CatalogTable.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "JpegDecoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PictureFetchError.h"
#include "PictureFileName.h"
#include "PrivateTempFolder.h"
#include "ProgramIcons.h"
#include "Registry.h"
#include "RetentionWorker.h"
#include "SavePictureDialog.h"
#include "StatusLabel.h"
#include "TrustQuestion.h"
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

using FormWidgets::named;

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
    m_ageTimer = named(new QTimer(this), "AgeTimer");
    m_ageTimer->setInterval(1000);
    connect(m_ageTimer, &QTimer::timeout, this, &TfrView::showPictureAge);
    m_clock.start();
    m_countTimer = named(new QTimer(this), "CountTimer");
    m_countTimer->setSingleShot(true);
    connect(m_countTimer, &QTimer::timeout, this, &TfrView::showWaitingCount);

    m_http = named(new PictureFetch(this, m_settingsFile), "Http");
    connect(m_http, &PictureFetch::statusText, this, &TfrView::HttpDocData);
    connect(m_http, &PictureFetch::documentEnd, this, [this] { ErrorBox::guard([this] { HttpDocEnd(); }); });
    connect(m_http, &PictureFetch::finished, this, [this](bool success, const QString &failureText) {
        m_hostPlace.release();
        HttpRequestDone(success, failureText);
    });
    m_decoder = new PictureDecodeWorker(this);
    connect(m_decoder, &PictureDecodeWorker::decoded, this, [this](const PictureDecodeWorker::DecodedPicture &outcome) {
        ErrorBox::guard([&] { pictureDecoded(outcome); });
        streamDecodeDone(outcome.ticket);
    });
    // A stream's pictures come one by one over the open connection.
    m_http->setStreamEveryFrame(true);
    // The picture is decoded from the bytes as they were written to the
    // temporary file, not read back from it.
    m_http->setKeepBody(true);
    connect(m_http, &PictureFetch::frameArrived, this, &TfrView::streamFrameArrived);
    m_streamTimer = named(new QTimer(this), "StreamTimer");
    m_streamTimer->setSingleShot(true);
    connect(m_streamTimer, &QTimer::timeout, this, &TfrView::decodeWaitingFrame);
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
    // Servers' texts are shown as written, never as markup: a status label
    // shows plain text only.
    Status = named(new StatusLabel(client), "Status");
    PictureAge = named(new StatusLabel(client), "PictureAge");
    PictureAge->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TfrView::FormCreate(CatalogTable *table)
{
    applySizeRule(); // the 250 x 200 window of a viewer without a picture
    m_closeRequested = false;
    m_updateCanceled = false;
    m_ui.UpdateNow->setEnabled(false);

    m_camUrl = table->fieldAsString(QStringLiteral("PictureURL"));
    m_camName = table->fieldAsString(QStringLiteral("Name"));
    m_table = table;
    m_camId = table->currentId();
    // Out of range (0, negative, beyond 32 bits) counts as no interval.
    m_updateSeconds = RefreshRules::updateSeconds(table->fieldAsInteger(QStringLiteral("Update")));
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

    m_ui.Image1->clear();
    m_createTimer->start();
    showStatus(ViewerTexts::connecting());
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
    // The download's own file is named by a number, not after the camlet: a
    // name may be longer than a file name can be, or hold a NUL.
    static quint64 downloads = 0;
    m_tempFileName = folder + QStringLiteral("download-%1.jpg").arg(++downloads);
    m_http->start(m_camUrl, m_tempFileName);
    m_hostPlace.take(m_camUrl);
}

void TfrView::HttpDocData(const QString &text, bool progress)
{
    if (!progress) {
        showStatus(text);
        return;
    }
    // A picture from a near server comes in many pieces within a few
    // milliseconds: their counts would only be laid out and painted, never read.
    m_waitingCount = text;
    const qint64 since = m_countShown.isValid() ? m_countShown.elapsed() : CountPause;
    if (since >= CountPause)
        showWaitingCount();
    else if (!m_countTimer->isActive())
        m_countTimer->start(int(CountPause - since));
}

void TfrView::showWaitingCount()
{
    if (m_waitingCount.isEmpty())
        return;
    m_countShown.start();
    const QString count = m_waitingCount;
    showStatus(count);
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
    // Back to the camlet's interval, as the catalogue holds it now.
    m_failures = 0;
    m_retrying = false;
    m_updateSeconds = currentUpdateSeconds();
    m_secondsWaited = 0;
    m_timer->setInterval(1000);
    m_timer->start();
    m_ui.Zoom->setEnabled(true);
    m_ui.Stopupdate->setEnabled(true);
    m_ui.UpdateNow->setEnabled(true);
    m_ui.SavePicture->setEnabled(true);
    showStatus(ViewerTexts::pictureShown());

    // Decoding a large picture takes long: it happens on the decoding thread
    // and the rest of the document end follows when the picture is back. It
    // is decoded from the bytes the download wrote to the temporary file, so
    // the file's deletion at the end of the download is no matter.
    m_docEndProblem = problem;
    m_decodeTicket = m_decoder->decodeData(m_http->body());
}

void TfrView::pictureDecoded(const PictureDecodeWorker::DecodedPicture &outcome)
{
    if (outcome.ticket != m_decodeTicket)
        return; // a later picture has arrived meanwhile
    QString problem = m_docEndProblem;
    m_docEndProblem.clear();
    // A picture that cannot be shown leaves the previous one, which grows
    // old; the cycle goes on. (The viewer decodes bytes in memory: there is no
    // file to fail to read.)
    const JpegDecoder::Result &decoded = outcome.picture;
    if (!decoded.ok()) {
        m_pictureState = RefreshRules::Picture::Stale;
        showStatus(ViewerTexts::notAPicture(decoded.error));
        return;
    }
    // The bytes on display are kept anyway (for saving): comparing with them
    // costs less than hashing each picture.
    const bool unchanged = outcome.bytes == m_pictureBytes;
    m_pictureBytes = outcome.bytes;
    m_arrivedAt = m_clock.elapsed();
    if (!unchanged)
        m_changedAt = m_arrivedAt;
    m_pictureState = unchanged ? RefreshRules::Picture::Unchanged : RefreshRules::Picture::New;
    const bool streamFrame = m_streamTicket != 0 && outcome.ticket == m_streamTicket;
    // A stream's later pictures of the same size leave the zoom as it is.
    const bool sameSize = streamFrame && m_streamFramesShown > 0 && m_ui.Image1->hasPicture() &&
                          decoded.image.size() == m_ui.Image1->picture().size();
    if (!m_ui.Image1->hasPicture())
        m_ui.Image1->resize(decoded.image.size()); // the first picture sizes the area
    QImage previous = m_ui.Image1->picture();
    m_ui.Image1->setPicture(decoded.image);
    PictureDecodeWorker::recycle(std::move(previous));
    m_ageTimer->start();
    showPictureAge();
    m_aspectRatio = double(m_ui.Image1->width()) / double(m_ui.Image1->height());
    if (decoded.image.width() == m_ui.Image1->width() && !sameSize)
        m_ui.pc[int(ZoomMath::Step::pc100)]->trigger();

    if (streamFrame) {
        streamPictureShown(unchanged, &problem);
        return;
    }
    try {
        const QString failed = AutosavePicture(unchanged);
        if (!failed.isEmpty())
            problem = failed;
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    if (!problem.isEmpty())
        showStatus(problem);
}

void TfrView::HttpRequestDone(bool success, const QString &failureText)
{
    if (!success) {
        // The failure's own status text is already on the status line.
        m_ui.Stopupdate->setEnabled(false);
        m_ui.UpdateNow->setEnabled(true);
        if (m_ui.Image1->hasPicture()) {
            m_pictureState = RefreshRules::Picture::Stale;
            showPictureAge();
        }
    }
    if (!m_tempFileName.isEmpty())
        QFile::remove(m_tempFileName);
    if (!success && m_closeRequested) {
        close();
        return;
    }
    if (std::exchange(m_streaming, false)) {
        m_waitingFrame.clear();
        m_streamTimer->stop();
        if (m_updateCanceled)
            return;
        // A stream that ended or fell silent is opened again after the
        // camlet's interval; its failure stays on the status line meanwhile.
        m_retrying = true;
        m_retryWait = qMax(1, currentUpdateSeconds());
        m_failureStatus = PictureFetch::statusTextFor(failureText);
        m_secondsWaited = 0;
        m_timer->setInterval(1000);
        m_timer->start();
        m_ui.Stopupdate->setEnabled(true);
        showStatus(ViewerTexts::retryWait(m_failureStatus, m_retryWait));
        return;
    }
    if (!success && askToTrustCertificate())
        return;
    // A wrong password stays wrong however often it is sent; a stop or a
    // close by the user is no failure to retry.
    const int code = m_http->statusCode();
    if (success || m_updateCanceled || code == 401 || code == 403 || !keepTrying())
        return;
    ++m_failures;
    m_retrying = true;
    m_retryWait = RefreshRules::retryDelaySeconds(m_failures, RefreshRules::ViewerMaxRetrySeconds);
    m_failureStatus = PictureFetch::statusTextFor(failureText);
    m_secondsWaited = 0;
    m_timer->setInterval(1000);
    m_timer->start();
    m_ui.Stopupdate->setEnabled(true);
    showStatus(ViewerTexts::retryWait(m_failureStatus, m_retryWait));
}

void TfrView::streamFrameArrived(const QByteArray &jpeg)
{
    if (m_updateCanceled)
        return;
    if (!m_streaming) {
        // The first picture of the connection: the countdown rests while
        // the stream runs. A stream is one transfer that may last for hours:
        // holding its host's place that long would starve the queued work.
        m_hostPlace.release();
        m_streaming = true;
        m_updateSeconds = currentUpdateSeconds();
        m_failures = 0;
        m_retrying = false;
        m_timer->stop();
        m_streamFramesShown = 0;
        m_frameRate = {};
        m_ui.Zoom->setEnabled(true);
        m_ui.Stopupdate->setEnabled(true);
        m_ui.SavePicture->setEnabled(true);
        showStatus(ViewerTexts::streaming());
    }
    m_waitingFrame = jpeg;
    m_pacer.frameArrived();
    decodeWaitingFrame();
}

void TfrView::decodeWaitingFrame()
{
    const qint64 now = m_clock.elapsed();
    const std::optional<qint64> delay = m_pacer.decodeDelay(now);
    if (!delay || m_waitingFrame.isEmpty())
        return;
    if (*delay > 0) {
        if (!m_streamTimer->isActive())
            m_streamTimer->start(int(*delay));
        return;
    }
    m_pacer.decodeStarted(now);
    m_decodeTicket = m_decoder->decodeData(std::exchange(m_waitingFrame, QByteArray()));
    m_streamTicket = m_decodeTicket;
}

void TfrView::streamDecodeDone(quint64 ticket)
{
    if (ticket != m_streamTicket)
        return;
    m_streamTicket = 0;
    m_pacer.decodeFinished();
    if (m_streaming)
        decodeWaitingFrame();
}

void TfrView::streamPictureShown(bool unchanged, QString *problem)
{
    const qint64 now = m_clock.elapsed();
    ++m_streamFramesShown;
    m_frameRate.frameShown(now);
    // Autosave and the sound keep the meaning they have for a camlet that
    // is downloaded again: at most once per interval.
    const qint64 intervalMs = qint64(qMax(1, m_updateSeconds)) * 1000;
    try {
        if (m_streamSound.allow(now, intervalMs))
            PlayNewPictureSound();
        if (m_streamSave.allow(now, intervalMs)) {
            Registry registry(m_settingsFile);
            const QString mask = registry.openKey(Settings::Mask.keyPath(), true).read(Settings::Mask);
            const Outcome<QString> name =
                PictureFileName::buildPictureFileName(m_camName, QDateTime::currentDateTime(), mask);
            if (!name)
                throw PictureFetchError(name.error());
            m_pictureFileName = name.value();
            const QString failed = AutosavePicture(unchanged);
            if (!failed.isEmpty())
                *problem = failed;
        }
    } catch (const std::exception &error) {
        *problem = QString::fromUtf8(error.what());
    }
    if (m_streaming)
        showStatus(problem->isEmpty() ? ViewerTexts::streaming(m_frameRate.perSecond(now)) : *problem);
}

bool TfrView::askToTrustCertificate()
{
    const PictureFetch::UntrustedCertificate certificate = m_http->untrustedCertificate();
    if (!certificate.isValid() || m_askedCertificates.contains(certificate.sha256))
        return false;
    m_askedCertificates.insert(certificate.sha256);
    QPointer<TfrView> self(this);
    bool trusted = false;
    ErrorBox::guard([&] { trusted = TrustQuestion::ask(this, certificate, m_settingsFile); });
    if (!self)
        return true;
    if (!trusted || m_closeRequested)
        return false;
    ErrorBox::guard([this] { DownloadPicture(); });
    return true;
}

void TfrView::TimerTimer()
{
    if (m_retrying) {
        // The next try comes retryWait seconds after the failure.
        ++m_secondsWaited;
        if (m_secondsWaited >= m_retryWait) {
            m_timer->stop();
            DownloadPicture();
            return;
        }
        showStatus(ViewerTexts::retryWait(m_failureStatus, m_retryWait - m_secondsWaited));
        return;
    }
    if (m_secondsWaited >= m_updateSeconds) {
        m_timer->stop();
        DownloadPicture();
        return;
    }
    ++m_secondsWaited;
    showStatus(ViewerTexts::waitForUpdate(m_updateSeconds - m_secondsWaited));
}

void TfrView::StopupdateClick()
{
    m_timer->stop();
    m_updateCanceled = true;
    m_retrying = false;
    m_failures = 0;
    if (m_http->isRunning())
        m_http->abort();
    showStatus(ViewerTexts::updateCanceled());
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

QString TfrView::AutosavePicture(bool unchanged)
{
    Registry registry(m_settingsFile);
    const Registry::Key multimedia = registry.openKey(Settings::Autosave.keyPath(), false);
    if (!multimedia.read(Settings::Autosave))
        return {};
    if (unchanged && multimedia.read(Settings::SaveChangedOnly))
        return {};
    const QString directory = multimedia.read(Settings::Directory);
    const Outcome<void> written = AutosaveWriter::writePicture(directory, m_pictureFileName, m_pictureBytes);
    if (!written)
        return written.error();
    if (!multimedia.read(Settings::LimitFolder))
        return {};
    const AutosaveRetention::Limits limits =
        AutosaveRetention::limits(multimedia.read(Settings::KeepDays), multimedia.read(Settings::KeepMegabytes));
    // On the worker: a large folder takes too long to go through here.
    RetentionWorker::shared().request(directory, limits, m_pictureFileName, this,
                                      [this](const QString &failure) { showStatus(failure); });
    return {};
}

qint32 TfrView::currentUpdateSeconds() const
{
    if (!m_table || !m_table->isOpen())
        return m_updateSeconds;
    try {
        const QVariant stored = m_table->lookup(QStringLiteral("ID"), m_camId, QStringLiteral("Update"));
        // A row that is gone reads as an invalid value: nothing to follow.
        if (!stored.isValid())
            return m_updateSeconds;
        return RefreshRules::updateSeconds(stored).value_or(m_updateSeconds);
    } catch (const std::exception &) {
        // The cycle goes on at the interval it has.
        return m_updateSeconds;
    }
}

bool TfrView::keepTrying() const
{
    bool on = false;
    ErrorBox::guard([&] {
        Registry registry(m_settingsFile);
        on = registry.openKey(Settings::KeepTrying.keyPath(), false).read(Settings::KeepTrying);
    });
    return on;
}

void TfrView::showStatus(const QString &text)
{
    // A byte count still waiting is out of date once any text is shown.
    m_waitingCount.clear();
    m_countTimer->stop();
    // Most texts of a cycle repeat the one on display: nothing to lay out then.
    if (text == m_ui.Status->text())
        return;
    m_ui.Status->setText(text);
    placeStatusTexts();
}

void TfrView::showPictureAge()
{
    // The whole text is kept as the label's tool tip, which also shows it
    // where the label has room for the brief one only.
    QString text, brief;
    if (m_ui.Image1->hasPicture()) {
        const qint64 since = m_pictureState == RefreshRules::Picture::Unchanged ? m_changedAt : m_arrivedAt;
        const qint64 seconds = (m_clock.elapsed() - since) / 1000;
        text = RefreshRules::ageText(m_pictureState, seconds);
        brief = RefreshRules::briefAgeText(m_pictureState, seconds);
    }
    if (text == m_ui.PictureAge->toolTip() && brief == m_briefAge)
        return;
    m_briefAge = brief;
    m_ui.PictureAge->setToolTip(text);
    placeStatusTexts();
}

void TfrView::placeStatusTexts()
{
    // The status text keeps its place and its whole text; the age takes the
    // room left at the right end, in brief or left out where there is too
    // little, so that neither ever covers the other.
    constexpr int Left = 46, Gap = 6, RightMargin = 2;
    const int top = m_ui.Status->y();
    const int right = width() - RightMargin;
    const int statusEnd = Left + m_ui.Status->textWidth(m_ui.Status->text());
    const QString full = m_ui.PictureAge->toolTip();
    const int room = right - statusEnd - Gap;
    QString shown;
    int ageWidth = 0;
    const int fullWidth = m_ui.PictureAge->textWidth(full);
    const int briefWidth = m_ui.PictureAge->textWidth(m_briefAge);
    if (!full.isEmpty() && room >= fullWidth) {
        shown = full;
        ageWidth = fullWidth;
    } else if (!m_briefAge.isEmpty() && room >= briefWidth) {
        shown = m_briefAge;
        ageWidth = briefWidth;
    }
    m_ui.PictureAge->setText(shown);
    m_ui.PictureAge->setGeometry(right - ageWidth, top, ageWidth, 13);
    m_ui.PictureAge->setVisible(!shown.isEmpty());
    m_ui.Status->setGeometry(Left, top, qMax(0, (shown.isEmpty() ? width() : right - ageWidth - Gap) - Left), 13);
}

// --- zoom and the size rule -------------------------------------------------

void TfrView::zoomClick(ZoomMath::Step step)
{
    if (!m_ui.Image1->hasPicture())
        return;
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
    // Placed from the top left corner, in one move: a picture that keeps its
    // place is not moved away and back, which would copy it twice.
    m_ui.Image1->move(ZoomMath::centredAreaPosition(QPoint(0, 0), m_ui.Image1->size(), specClientSize()));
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
    placeStatusTexts();
}
