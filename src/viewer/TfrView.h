#pragma once

#include "DownloadClaim.h"
#include "PictureDecodeWorker.h"
#include "RefreshCycle.h"
#include "StreamRules.h"
#include "ViewSizeRule.h"
#include "ViewUi.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSet>

class CatalogTable;
class NewPictureActions;
class PictureFetch;
class StreamFrames;
class QTimer;

// The live viewer of one camlet: downloads its picture half a second after it
// opens and again each time the camlet's interval has run out after a picture
// arrived, for as long as the window is open. It copies what it needs from the
// catalogue's current row when it is created and never reads the table again.
class TfrView : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrView)

public:
    // table: positioned on the camlet to show. settingsFile: the settings store.
    explicit TfrView(CatalogTable *table, const QString &settingsFile = QString());
    ~TfrView() override;

    // The camlet's name; the opener makes it the window's caption.
    const QString &camName() const { return m_camName; }

Q_SIGNALS:
    // Send ICQ Message: the sender's ICQ number and e-mail address from the
    // settings, this viewer's caption and the camlet owner's ICQ number, for
    // the send-ICQ dialog the opener shows.
    void icqMessageRequested(const QString &fromUin, const QString &fromEmail, const QString &viewerCaption,
                             const QString &toUin);

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void Timer_createTimer();
    void TimerTimer();
    void HttpDocData(const QString &text, bool progress);
    void HttpDocEnd();
    void pictureDecoded(const PictureDecodeWorker::DecodedPicture &outcome);
    void HttpRequestDone(bool success, const QString &failureText);
    void streamFrameArrived(const QByteArray &jpeg);
    void StopupdateClick();
    void UpdateNowClick();
    void CloseWindowClick();
    void SavePictureClick();
    void AlwaysOnTop1Click();
    void VisitClick();
    void SendEmailClick();
    void SendICQClick();

private:
    void FormCreate(CatalogTable *table);
    void DownloadPicture();
    // A certificate the download rejected is put to the user once per window;
    // true when the window is done with this failure (trusted and downloading
    // again, or gone meanwhile).
    bool askToTrustCertificate();
    void zoomClick(ZoomMath::Step step);
    void showStatus(const QString &text);
    void showPictureAge();
    // After a failure, or the end of a stream: the countdown to the next try.
    void startRetryCountdown();
    QString countdownText() const;
    // The camlet's interval as the catalogue holds it now; the one in force
    // when the row is gone or cannot be read.
    qint32 currentUpdateSeconds() const;
    bool keepTrying() const;

    ViewUi m_ui{};
    ViewSizeRule m_size{this, &m_ui};
    QTimer *m_createTimer = nullptr; // "Timer_create": the first download, half a second after opening
    QTimer *m_timer = nullptr;       // "Timer": the countdown to the next download
    QTimer *m_ageTimer = nullptr;    // keeps the picture's age current
    PictureFetch *m_http = nullptr;
    // The running download counts toward its host for the walls and the
    // check; a stream gives its place back with its first picture.
    DownloadClaim m_hostPlace;
    // Decodes each arrived picture away from the window's thread; an outcome
    // for an earlier ticket than the last one asked for is stale.
    PictureDecodeWorker *m_decoder = nullptr;
    quint64 m_decodeTicket = 0;
    QString m_docEndProblem; // shown once the picture is on display
    NewPictureActions *m_actions = nullptr;

    QString m_settingsFile;
    QSet<QByteArray> m_askedCertificates; // SHA-256 digests already put to the user
    QString m_camUrl, m_camName, m_camIcq, m_camEmail, m_camHomepage;
    // The row the viewer shows, for the interval of each new cycle.
    QPointer<CatalogTable> m_table;
    qint64 m_camId = 0;
    RefreshCycle m_cycle;
    // The picture's age: what it is, when it arrived and when its bytes last
    // changed, in milliseconds of m_clock. The next picture is compared with
    // m_pictureBytes.
    QElapsedTimer m_clock;
    RefreshRules::Picture m_pictureState = RefreshRules::Picture::New;
    qint64 m_arrivedAt = 0, m_changedAt = 0;
    QString m_pictureFileName, m_tempFileName;
    bool m_closeRequested = false;
    QByteArray m_pictureBytes; // the picture on display, exactly as it came

    // A camlet whose reply is a stream of pictures (an MJPEG camera): the
    // connection stays open, and its pictures go to the decoder at the pace
    // of StreamRules.
    void streamPictureShown(bool unchanged, QString *problem);
    StreamFrames *m_streamFrames = nullptr;
    quint64 m_streamFramesShown = 0;
    StreamRules::Rate m_frameRate;
};
