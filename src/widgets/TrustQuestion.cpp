#include "TrustQuestion.h"

#include "CertificatePins.h"
#include "NoticeBox.h"
#include "TrustTexts.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

namespace {

QString fingerprint(const QByteArray &sha256)
{
    return QString::fromLatin1(CertificateProblems::fingerprintText(sha256));
}

} // namespace

bool TrustQuestion::ask(QWidget *parent, const PictureFetch::UntrustedCertificate &certificate,
                        const QString &settingsFile)
{
    const QString address = certificate.host + QLatin1Char(':') + QString::number(certificate.port);
    // A pin never covers a certificate issued for another server: nothing to ask.
    const bool refused = certificate.reasons.has(CertificateProblem::WrongName);
    const bool changed = !certificate.pinnedSha256.isEmpty() && certificate.pinnedSha256 != certificate.sha256;
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("TrustQuestion"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(TrustTexts::title());
    box->setTextFormat(Qt::PlainText); // the host comes from the camlet's address
    box->setText(TrustTexts::question(address, certificate.reasons, fingerprint(certificate.sha256),
                                      changed ? fingerprint(certificate.pinnedSha256) : QString()));
    // The question belongs to the window whose download met the certificate:
    // the main window and the other viewers go on, and what the user types
    // into them never lands here.
    box->setWindowModality(Qt::WindowModal);
    if (parent && !parent->window()->isActiveWindow())
        box->setAttribute(Qt::WA_ShowWithoutActivating);
    QPushButton *trust = nullptr;
    if (!refused) {
        trust = box->addButton(changed ? TrustTexts::trustNew() : TrustTexts::trust(), QMessageBox::AcceptRole);
        trust->setObjectName(QStringLiteral("Trust"));
        // A click or Alt+T: never the arrow keys, Tab, Enter or a plain
        // letter, which a user busy in another window may be typing as the
        // question comes up. (A mnemonic in the text would do: a message box
        // presses a button for its letter typed alone.)
        trust->setFocusPolicy(Qt::NoFocus);
        trust->setAutoDefault(false);
        trust->setToolTip(TrustTexts::trustKey());
        auto *key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_T), box);
        QObject::connect(key, &QShortcut::activated, trust, [trust] { trust->click(); });
    }
    QPushButton *cancel = box->addButton(refused ? TrustTexts::close() : TrustTexts::cancel(), QMessageBox::RejectRole);
    cancel->setObjectName(refused ? QStringLiteral("Close") : QStringLiteral("Cancel"));
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    box->exec();
    if (!box)
        return false; // its parent went meanwhile
    const bool trusted = trust && box->clickedButton() == trust;
    delete box.data();
    if (!trusted)
        return false;
    CertificatePins pins = CertificatePins::load(settingsFile);
    const QList<CertificatePins::Pin> forgotten = pins.trust(certificate.host, certificate.port, certificate.sha256);
    pins.save(settingsFile);
    if (!forgotten.isEmpty())
        NoticeBox::show(parent, TrustTexts::title(),
                        TrustTexts::forgotten(forgotten.first().address(), CertificatePins::MaxPins));
    return true;
}
