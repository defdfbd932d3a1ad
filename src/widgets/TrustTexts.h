#pragma once

#include "CertificateProblem.h"

#include <QString>

// What the viewer and the editor's preview ask when a server's certificate is
// rejected, and what the preferences call the trusted ones.
namespace TrustTexts {

inline QString title()
{
    return QStringLiteral("Certificate not trusted");
}

inline QString reason(CertificateProblem problem)
{
    switch (problem) {
    case CertificateProblem::SelfSigned:
        return QStringLiteral("it is self-signed");
    case CertificateProblem::Expired:
        return QStringLiteral("it has expired or is not valid yet");
    case CertificateProblem::WrongName:
        return QStringLiteral("it was issued for another name");
    case CertificateProblem::UnknownIssuer:
        return QStringLiteral("its issuer is unknown");
    case CertificateProblem::None:
    case CertificateProblem::Other:
        break;
    }
    return QStringLiteral("it did not pass the check");
}

// address: host:port as the camlet's address names them.
inline QString question(const QString &address, CertificateProblem problem, const QString &fingerprint)
{
    return QStringLiteral("The certificate of %1 is not trusted: %2.\n\n"
                          "SHA-256 fingerprint:\n%3\n\n"
                          "Trust this certificate only if you know it is your camera's. Glimmerscope then "
                          "accepts exactly this certificate from %1; another one is questioned again.")
        .arg(address, reason(problem), fingerprint);
}

inline QString trust()
{
    return QStringLiteral("Trust this certificate");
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
