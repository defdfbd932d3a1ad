#pragma once

#include "AddUi.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>

class PictureFetch;
class QWidget;

// The camlet editor's preview: downloads the picture address into the run's
// private temporary folder and shows the picture fitted into the preview box,
// with how the download went on the status line. A certificate the download
// rejected is put to the user once per dialog; trusting it shows the preview
// again. The dialog's commands wait here for a running download's abort to end.
class AddPreview final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddPreview)

public:
    // ui: the dialog's widgets, made by its setupUi(). settingsFile: where
    // the download reads the proxy settings.
    AddPreview(QDialog *dialog, const AddUi &ui, const QString &settingsFile);

    // One of the dialog's check boxes was clicked: "Show preview" checked
    // starts a preview unless one is running, unchecked stops a running one.
    void checkBoxClicked();
    bool isRunning() const;
    // Runs next once no download runs: at once, or after aborting the running
    // one, from the event loop once its end has been reported, so that nothing
    // of the download arrives after the row is stored or the dialog is gone.
    // The dialog is disabled meanwhile and takes no second command.
    void afterAborted(std::function<void()> next);

private Q_SLOTS:
    void PrHttpDocData(const QString &text);
    void PrHttpRequestDone(bool success);

private:
    void askToTrustCertificate();
    void abortEnded();

    QDialog *m_dialog;
    AddUi m_ui;
    QString m_settingsFile;
    PictureFetch *m_prHttp;
    QSet<QByteArray> m_askedCertificates; // SHA-256 digests already put to the user
    // What waits for the download's abort to end, and where the focus was.
    std::function<void()> m_afterAbort;
    QPointer<QWidget> m_focusBeforeAbort;
};
