#include "AddPreview.h"

#include "AddTexts.h"
#include "CamletLogins.h"
#include "ErrorBox.h"
#include "JpegDecoder.h"
#include "PictureArea.h"
#include "PictureFetch.h"
#include "PreviewFit.h"
#include "PrivateTempFolder.h"
#include "TrustQuestion.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace {

// The download's file, replaced by every preview: in the private folder of
// this run, not a shared folder where another user could put a file or a
// link under the known name first.
QString previewFileName()
{
    const QString folder = PrivateTempFolder::path();
    if (folder.isEmpty())
        return {};
    return folder + QStringLiteral("/Preview.jpg");
}

} // namespace

AddPreview::AddPreview(QDialog *dialog, const AddUi &ui, const QString &settingsFile)
    : QObject(dialog), m_dialog(dialog), m_ui(ui), m_settingsFile(settingsFile),
      m_prHttp(new PictureFetch(this, settingsFile))
{
    m_prHttp->setObjectName(QStringLiteral("PrHttp"));
    connect(m_prHttp, &PictureFetch::statusText, this, &AddPreview::PrHttpDocData);
    connect(m_prHttp, &PictureFetch::finished, this, &AddPreview::PrHttpRequestDone);
    // After the preview has shown how its download ended.
    connect(m_prHttp, &PictureFetch::finished, this, &AddPreview::abortEnded);
}

bool AddPreview::isRunning() const
{
    return m_prHttp->isRunning();
}

void AddPreview::checkBoxClicked()
{
    if (!m_ui.chbPreview->isChecked()) {
        if (m_prHttp->isRunning())
            m_prHttp->abort();
        return;
    }
    // "Show preview" stays checked while its download runs; a click on one of
    // the other boxes then must not start a second download into the same file.
    if (m_prHttp->isRunning())
        return;
    const QString url = m_ui.PictureURL->text();
    // The login of the fields goes with the request, as the viewer sends it.
    const QString request = CamletLogins::joined(url, m_ui.User->text(), m_ui.Password->text());
    if (!PreviewFit::acceptsUrl(url)) {
        m_ui.PreStatus->setText(AddTexts::incorrectUrl());
        m_ui.chbPreview->setChecked(false);
        return;
    }
    const QString file = previewFileName();
    if (file.isEmpty()) {
        ErrorBox::show(AddTexts::noTemporaryFolder());
        return;
    }
    m_ui.PreStatus->setText(AddTexts::connecting());
    ErrorBox::guard([&] { m_prHttp->start(request, file); });
}

void AddPreview::PrHttpDocData(const QString &text)
{
    m_ui.PreStatus->setText(text);
}

void AddPreview::PrHttpRequestDone(bool success)
{
    if (!success) {
        // The failure's status text is already on the status line.
        m_ui.chbPreview->setChecked(false);
        askToTrustCertificate();
        return;
    }
    m_ui.ShowPreview->clear();
    m_ui.ShowPreview->setGeometry(PreviewFit::HomeLeft, PreviewFit::HomeTop, PreviewFit::BoxWidth,
                                  PreviewFit::BoxHeight);
    const QString file = previewFileName();
    // An empty body leaves an empty file: a picture without a size.
    if (QFileInfo(file).size() == 0) {
        m_ui.chbPreview->setChecked(false);
        m_ui.PreStatus->setText(AddTexts::jpegError());
        return;
    }
    const JpegDecoder::Result decoded = JpegDecoder::decodeFile(file);
    if (!decoded.ok()) {
        ErrorBox::show(decoded.error);
        return;
    }
    const QSize size = decoded.image.size();
    if (size.width() == 0 || size.height() == 0) {
        m_ui.chbPreview->setChecked(false);
        m_ui.PreStatus->setText(AddTexts::jpegError());
        return;
    }
    const PreviewFit::Fit fit = PreviewFit::fitPicture(size);
    m_ui.ShowPreview->setGeometry(fit.box);
    m_ui.ShowPreview->setPicture(decoded.image);
    m_ui.chbPreview->setChecked(false);
    m_ui.PreStatus->setText(AddTexts::previewShown(fit.scale));
}

void AddPreview::askToTrustCertificate()
{
    const PictureFetch::UntrustedCertificate certificate = m_prHttp->untrustedCertificate();
    if (m_afterAbort || !certificate.isValid() || m_askedCertificates.contains(certificate.sha256))
        return;
    m_askedCertificates.insert(certificate.sha256);
    QPointer<AddPreview> self(this);
    bool trusted = false;
    ErrorBox::guard([&] { trusted = TrustQuestion::ask(m_dialog, certificate, m_settingsFile); });
    if (!self || !trusted || m_prHttp->isRunning())
        return;
    m_ui.chbPreview->setChecked(true);
    checkBoxClicked();
}

void AddPreview::afterAborted(std::function<void()> next)
{
    if (m_afterAbort)
        return; // the dialog is already on its way out of a preview
    if (!m_prHttp->isRunning()) {
        next();
        return;
    }
    m_afterAbort = std::move(next);
    m_focusBeforeAbort = m_dialog->focusWidget();
    m_dialog->setEnabled(false);
    m_prHttp->abort();
}

void AddPreview::abortEnded()
{
    if (!m_afterAbort)
        return;
    const std::function<void()> next = std::exchange(m_afterAbort, nullptr);
    m_dialog->setEnabled(true);
    // A refused post leaves the dialog open, the focus where the user left it.
    if (m_focusBeforeAbort)
        m_focusBeforeAbort->setFocus();
    next();
}
