#pragma once

#include "ZoomMath.h"

#include <QByteArray>
#include <QMainWindow>

class CatalogTable;
class PictureArea;
class PictureFetch;
class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QTimer;
class WavPlayer;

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

    void FormCreate(CatalogTable *table);
    void Timer_createTimer();
    void TimerTimer();
    void HttpDocData(const QString &text);
    void HttpDocEnd();
    void HttpRequestDone(bool success);
    void StopupdateClick();
    void UpdateNowClick();
    void CloseWindowClick();
    void DownloadPicture();
    void FitPictureToScreen();
    void zoomClick(ZoomMath::Step step);

    QString CamURL, CamName, CamICQ, CamEmail, CamHomepage;
    qint32 UpdateSeconds = 0;
    qint32 SecondsWaited = 0;
    QString PictureFileName, TempFileName;
    bool UpdateCanceled = false;
    bool CloseRequested = false;
    double AspectRatio = 1.0;
    qint32 WantedWidth = 0, WantedHeight = 0;

    QMenu *File1, *Zoom, *Update1;
    QAction *SavePicture, *AlwaysOnTop1, *Visit, *SendEmail, *SendICQ, *CloseWindow;
    QAction *Stopupdate, *UpdateNow;
    QAction *pc[ZoomMath::StepCount];
    PictureArea *Image1;
    QLabel *lStatus, *Status;
    QTimer *Timer_create, *Timer;
    PictureFetch *Http;
    WavPlayer *WaveFile1;

    // The downloaded bytes of the picture on display, exactly as they came.
    const QByteArray &pictureBytes() const { return m_pictureBytes; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void PlayNewPictureSound();
    QString AutosavePicture();
    void applySizeRule();
    QSize frameSize() const;
    QSize specClientSize() const;

    QString m_settingsFile;
    QByteArray m_pictureBytes;
};
