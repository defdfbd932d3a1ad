#pragma once

#include "CertificateReasons.h"

#include <QDate>
#include <QString>
#include <QStringList>

// What the viewer and the editor's preview ask when a server's certificate is
// rejected, and what the preferences call the trusted ones.
namespace TrustTexts {

inline QString title()
{
    return QStringLiteral("Certificate not trusted");
}

// One reason as the question names it, with the names and dates that let
// the user judge it.
inline QString reason(CertificateProblem problem, const CertificateReasons &reasons)
{
    const auto day = [](const QDate &date) { return date.toString(Qt::ISODate); };
    switch (problem) {
    case CertificateProblem::WrongName:
        return reasons.issuedFor.isEmpty()
                   ? QStringLiteral("issued for another name, not %1").arg(reasons.connectedTo)
                   : QStringLiteral("issued for %1, not %2")
                         .arg(reasons.issuedFor.join(QStringLiteral(", ")), reasons.connectedTo);
    case CertificateProblem::Expired:
        if (reasons.expiredOn.isValid())
            return QStringLiteral("expired on %1").arg(day(reasons.expiredOn));
        if (reasons.validFrom.isValid())
            return QStringLiteral("not valid before %1").arg(day(reasons.validFrom));
        return QStringLiteral("expired or not valid yet");
    case CertificateProblem::SelfSigned:
        return QStringLiteral("self-signed");
    case CertificateProblem::UnknownIssuer:
        return QStringLiteral("issued by an unknown authority");
    case CertificateProblem::None:
    case CertificateProblem::Other:
        break;
    }
    return QStringLiteral("it did not pass the check");
}

// Every reason, the most serious first: "expired on 2025-01-01; self-signed".
inline QString reasons(const CertificateReasons &reasons)
{
    QStringList named;
    for (const CertificateProblem problem : reasons.problems())
        named << reason(problem, reasons);
    if (named.isEmpty())
        named << reason(CertificateProblem::Other, reasons);
    return named.join(QStringLiteral("; "));
}

// address: host:port as the camlet's address names them. previousFingerprint:
// the certificate trusted there before, when another one came; else empty.
inline QString question(const QString &address, const CertificateReasons &why, const QString &fingerprint,
                        const QString &previousFingerprint)
{
    const bool refused = why.has(CertificateProblem::WrongName);
    QString text = previousFingerprint.isEmpty()
                       ? QStringLiteral("The certificate of %1 is not trusted: %2.\n\n"
                                        "SHA-256 fingerprint:\n%3\n\n")
                             .arg(address, reasons(why), fingerprint)
                       : QStringLiteral("The certificate of %1 has changed since you trusted it. The new one is "
                                        "not trusted: %2.\n\n"
                                        "Trusted SHA-256 fingerprint:\n%3\n\n"
                                        "New SHA-256 fingerprint:\n%4\n\n")
                             .arg(address, reasons(why), previousFingerprint, fingerprint);
    if (refused) {
        text += QStringLiteral("A certificate issued for another name cannot be trusted for %1: whoever answers "
                               "there may not be your camera. Correct the address, or the camera's certificate.")
                    .arg(address);
    } else if (previousFingerprint.isEmpty()) {
        text += QStringLiteral("Trust this certificate only if you know it is your camera's. Glimmerscope then "
                               "accepts exactly this certificate from %1; another one is questioned again.")
                    .arg(address);
    } else {
        text += QStringLiteral("Trust the new certificate only if you know your camera was given a new one. "
                               "Glimmerscope then accepts exactly the new certificate from %1 instead of the old.")
                    .arg(address);
    }
    return text;
}

inline QString trust()
{
    return QStringLiteral("Trust this certificate");
}

inline QString trustNew()
{
    return QStringLiteral("Trust the new certificate");
}

// The one key that trusts; no other key reaches the button.
inline QString trustKey()
{
    return QStringLiteral("Alt+T");
}

inline QString close()
{
    return QStringLiteral("Close");
}

inline QString cancel()
{
    return QStringLiteral("Cancel");
}

inline QString trustedCertificates()
{
    return QStringLiteral("Trusted certificates:");
}

inline QString remove()
{
    return QStringLiteral("Remove");
}

// The oldest trusted certificate went to make room for a new one.
inline QString forgotten(const QString &address, qsizetype most)
{
    return QStringLiteral("Glimmerscope keeps at most %1 trusted certificates: the oldest, for %2, is no longer "
                          "trusted.")
        .arg(most)
        .arg(address);
}

} // namespace TrustTexts
