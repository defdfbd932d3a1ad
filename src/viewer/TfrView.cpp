#include "TfrView.h"

#include "CamletLinks.h"
#include "CamletLogins.h"
#include "CatalogTable.h"
#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "FormWidgets.h"
#include "HelpSystem.h"
#include "JpegDecoder.h"
#include "NewPictureActions.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PrivateTempFolder.h"
#include "Registry.h"
#include "SavePictureDialog.h"
#include "StatusLine.h"
#include "StreamFrames.h"
#include "TrustQuestion.h"
#include "ViewSizeRule.h"
#include "ViewerTexts.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSaveFile>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

using FormWidgets::named;

static constexpr int ViewerHelpContext = 10;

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
    connect(m_ageTimer, &QTimer::timeout, this, [this] {
        if (const qint64 silent = m_http->streamSilenceMs();
            m_cycle.streaming() && silent >= StreamRules::SilenceShownMs)
            showStatus(ViewerTexts::streamSilent(silent / 1000));
    });
    m_clock.start();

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
        m_streamFrames->decoded(outcome.ticket);
    });
    // A stream's pictures come one by one over the open connection.
    m_http->setStreamEveryFrame(true);
    // The picture is decoded from the bytes as they were written to the
    // temporary file, not read back from it.
    m_http->setKeepBody(true);
    connect(m_http, &PictureFetch::frameArrived, this, &TfrView::streamFrameArrived);
    m_streamFrames = new StreamFrames(m_decoder, &m_clock, this);
    connect(m_streamFrames, &StreamFrames::decodeStarted, this, [this](quint64 ticket) { m_decodeTicket = ticket; });
    m_actions = new NewPictureActions(m_settingsFile, this);
    connect(m_actions, &NewPictureActions::retentionFailed, this, &TfrView::showStatus);

    FormCreate(table);
}

TfrView::~TfrView()
{
    // Destroyed in the middle of a download (its owner went first): the end
    // of the download that deletes the temporary file will not come.
    if (m_http->isRunning() && !m_tempFileName.isEmpty())
        QFile::remove(m_tempFileName);
}

void TfrView::FormCreate(CatalogTable *table)
{
    m_size.applySizeRule(); // the 250 x 200 window of a viewer without a picture
    m_closeRequested = false;
    m_ui.UpdateNow->setEnabled(false);

    m_camUrl = CamletLogins().requestAddress(table->currentId(), table->fieldAsString(QStringLiteral("PictureURL")));
    m_camName = table->fieldAsString(QStringLiteral("Name"));
    m_table = table;
    m_camId = table->currentId();
    // Out of range (0, negative, beyond 32 bits) counts as no interval.
    m_cycle = RefreshCycle(RefreshRules::updateSeconds(table->fieldAsInteger(QStringLiteral("Update"))));
    const QString icq = table->fieldAsString(QStringLiteral("Icq"));
    m_camIcq = icq == QLatin1String("0") ? QString() : icq;
    m_ui.SendICQ->setEnabled(icq != QLatin1String("0"));
    m_camEmail = table->fieldAsString(QStringLiteral("Email"));
    m_ui.SendEmail->setEnabled(!m_camEmail.isEmpty());
    m_camHomepage = table->fieldAsString(QStringLiteral("Homepage"));
    m_ui.Visit->setEnabled(!m_camHomepage.isEmpty());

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
    m_cycle.downloadStarted();
    m_pictureFileName.clear();

    // A private folder of this user instead of a shared one with guessable names.
    QString folder = PrivateTempFolder::path();
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';

    m_pictureFileName = m_actions->pictureFileName(m_camName);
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
    m_ui.statusLine->showCount(text);
}

void TfrView::HttpDocEnd()
{
    if (m_cycle.canceled())
        return;
    QString problem;
    try {
        m_actions->playSound();
    } catch (const std::exception &error) {
        problem = QString::fromUtf8(error.what());
    }
    // Back to the camlet's interval, as the catalogue holds it now.
    m_cycle.pictureArrived(currentUpdateSeconds());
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
    const bool streamFrame = m_streamFrames->decoding(outcome.ticket);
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
    m_size.pictureShown();
    if (decoded.image.width() == m_ui.Image1->width() && !sameSize)
        m_ui.pc[int(ZoomMath::Step::pc100)]->trigger();

    if (streamFrame) {
        streamPictureShown(unchanged, &problem);
        return;
    }
    try {
        const QString failed = m_actions->autosave(m_pictureFileName, m_pictureBytes, unchanged);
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
    if (m_cycle.streaming()) {
        m_streamFrames->end();
        // A stream that ended or fell silent is opened again after the
        // camlet's interval; its failure stays on the status line meanwhile.
        if (m_cycle.streamEnded([this] { return currentUpdateSeconds(); }, PictureFetch::statusTextFor(failureText)))
            startRetryCountdown();
        return;
    }
    if (!success && askToTrustCertificate())
        return;
    if (!success &&
        m_cycle.downloadFailed(
            m_http->statusCode(), [this] { return keepTrying(); }, PictureFetch::statusTextFor(failureText)))
        startRetryCountdown();
}

void TfrView::startRetryCountdown()
{
    m_timer->setInterval(1000);
    m_timer->start();
    m_ui.Stopupdate->setEnabled(true);
    showStatus(countdownText());
}

QString TfrView::countdownText() const
{
    if (m_cycle.retrying())
        return ViewerTexts::retryWait(m_cycle.failureStatus(), m_cycle.secondsLeft());
    return ViewerTexts::waitForUpdate(m_cycle.secondsLeft());
}

void TfrView::streamFrameArrived(const QByteArray &jpeg)
{
    if (m_cycle.canceled())
        return;
    if (!m_cycle.streaming()) {
        // The first picture of the connection: the countdown rests while
        // the stream runs, keeping its host's place (queued work runs beside).
        m_cycle.streamStarted(currentUpdateSeconds());
        m_timer->stop();
        m_streamFramesShown = 0;
        m_frameRate = {};
        m_ui.Zoom->setEnabled(true);
        m_ui.Stopupdate->setEnabled(true);
        m_ui.SavePicture->setEnabled(true);
        showStatus(ViewerTexts::streaming());
    }
    m_streamFrames->arrived(jpeg);
}

void TfrView::streamPictureShown(bool unchanged, QString *problem)
{
    const qint64 now = m_clock.elapsed();
    ++m_streamFramesShown;
    m_frameRate.frameShown(now);
    // Autosave and the sound keep the meaning they have for a camlet that
    // is downloaded again: at most once per interval.
    const qint64 intervalMs = qint64(qMax(1, m_cycle.updateSeconds())) * 1000;
    const QString failed =
        m_actions->streamPictureShown(now, intervalMs, m_camName, m_pictureBytes, unchanged, &m_pictureFileName);
    if (!failed.isEmpty())
        *problem = failed;
    if (m_cycle.streaming())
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
    if (m_cycle.tick()) {
        m_timer->stop();
        DownloadPicture();
        return;
    }
    showStatus(countdownText());
}

void TfrView::StopupdateClick()
{
    m_timer->stop();
    m_cycle.stop();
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
        m_cycle.cancel();
        m_http->abort();
        m_closeRequested = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

qint32 TfrView::currentUpdateSeconds() const
{
    if (!m_table || !m_table->isOpen())
        return m_cycle.updateSeconds();
    try {
        const QVariant stored = m_table->lookup(QStringLiteral("ID"), m_camId, QStringLiteral("Update"));
        // A row that is gone reads as an invalid value: nothing to follow.
        if (!stored.isValid())
            return m_cycle.updateSeconds();
        return RefreshRules::updateSeconds(stored).value_or(m_cycle.updateSeconds());
    } catch (const std::exception &) {
        // The cycle goes on at the interval it has.
        return m_cycle.updateSeconds();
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
    m_ui.statusLine->show(text);
}

void TfrView::showPictureAge()
{
    QString text, brief;
    if (m_ui.Image1->hasPicture()) {
        const qint64 since = m_pictureState == RefreshRules::Picture::Unchanged ? m_changedAt : m_arrivedAt;
        const qint64 seconds = (m_clock.elapsed() - since) / 1000;
        text = RefreshRules::ageText(m_pictureState, seconds);
        brief = RefreshRules::briefAgeText(m_pictureState, seconds);
    }
    m_ui.statusLine->showAge(text, brief);
}

void TfrView::zoomClick(ZoomMath::Step step)
{
    if (!m_ui.Image1->hasPicture())
        return;
    m_size.zoom(step);
    m_ui.pc[int(step)]->setChecked(true);
}
