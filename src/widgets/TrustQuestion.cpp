#include "TrustQuestion.h"

#include "CertificatePins.h"
#include "NoticeBox.h"
#include "TrustTexts.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

bool TrustQuestion::ask(QWidget *parent, const PictureFetch::UntrustedCertificate &certificate,
                        const QString &settingsFile)
{
    const QString address = certificate.host + QLatin1Char(':') + QString::number(certificate.port);
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("TrustQuestion"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(TrustTexts::title());
    box->setTextFormat(Qt::PlainText); // the host comes from the camlet's address
    box->setText(TrustTexts::question(address, certificate.problem,
                                      QString::fromLatin1(CertificateProblems::fingerprintText(certificate.sha256))));
    QPushButton *trust = box->addButton(TrustTexts::trust(), QMessageBox::AcceptRole);
    trust->setObjectName(QStringLiteral("Trust"));
    QPushButton *cancel = box->addButton(TrustTexts::cancel(), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancel"));
    box->setDefaultButton(cancel);
    box->exec();
    if (!box)
        return false; // its parent went meanwhile
    const bool trusted = box->clickedButton() == trust;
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
