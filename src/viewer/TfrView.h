#pragma once

#include "PictureDecodeWorker.h"
#include "ZoomMath.h"

#include <QByteArray>
#include <QMainWindow>
#include <array>

class CatalogTable;
class PictureArea;
class PictureFetch;
class QAction;
class QLabel;
class QMenu;
class QTimer;
class WavPlayer;

// The widgets of a viewer, named as the design names them; every one carries
// its name as object name.
struct ViewUi
{
    QMenu *File1, *Zoom, *Update1;
    QAction *SavePicture, *AlwaysOnTop1, *Visit, *SendEmail, *SendICQ, *CloseWindow;
    QAction *Stopupdate, *UpdateNow;
    // pc10 ... pc400, in the order of the zoom steps.
    std::array<QAction *, ZoomMath::StepCount> pc;
    PictureArea *Image1;
    QLabel *lStatus, *Status;

    void setupUi(QMainWindow *window);
};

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
    void HttpDocData(const QString &text);
    void HttpDocEnd();
    void pictureDecoded(const PictureDecodeWorker::Outcome &outcome);
    void HttpRequestDone(bool success);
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
    void zoomClick(ZoomMath::Step step);
    void FitPictureToScreen();
    void PlayNewPictureSound();
    QString AutosavePicture();
    void applySizeRule();
    QSize frameSize() const;
    QSize specClientSize() const;

    ViewUi m_ui{};
    QTimer *m_createTimer = nullptr; // "Timer_create": the first download, half a second after opening
    QTimer *m_timer = nullptr;       // "Timer": the countdown to the next download
    PictureFetch *m_http = nullptr;
    // Decodes each arrived picture away from the window's thread; an outcome
    // for an earlier ticket than the last one asked for is stale.
    PictureDecodeWorker *m_decoder = nullptr;
    quint64 m_decodeTicket = 0;
    QString m_docEndProblem; // shown once the picture is on display
    WavPlayer *m_waveFile = nullptr;

    QString m_settingsFile;
    QString m_camUrl, m_camName, m_camIcq, m_camEmail, m_camHomepage;
    qint32 m_updateSeconds = 0;
    qint32 m_secondsWaited = 0;
    QString m_pictureFileName, m_tempFileName;
    bool m_updateCanceled = false;
    bool m_closeRequested = false;
    double m_aspectRatio = 1.0;
    qint32 m_wantedWidth = 0, m_wantedHeight = 0;
    QByteArray m_pictureBytes; // the picture on display, exactly as it came
};
