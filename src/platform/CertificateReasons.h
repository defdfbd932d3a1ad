#pragma once

#include "CertificateProblem.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Every reason the usual check found against a server's certificate chain,
// with what a user needs to read them: the names the server's certificate
// was issued for and the day a certificate stopped (or starts) being valid.
// OpenSSL stops at the first failure it meets, which is seldom the one that
// matters most; these are all of them, the most serious first.
class CertificateReasons final
{
public:
    // Keeps each problem once, in the order of how much it says against the
    // server: issued for another server, out of its dates, self-signed, from
    // an unknown authority, anything else. None is no problem and is left out.
    void add(CertificateProblem problem);
    // The reason for one of OpenSSL's verification results (X509_V_ERR_...).
    void addVerifyResult(int verifyResult) { add(CertificateProblems::fromVerifyResult(verifyResult)); }

    bool isEmpty() const { return m_problems.isEmpty(); }
    bool has(CertificateProblem problem) const { return m_problems.contains(problem); }
    // None when there is no problem.
    CertificateProblem mostSerious() const { return isEmpty() ? CertificateProblem::None : m_problems.first(); }
    const QList<CertificateProblem> &problems() const { return m_problems; }

    // For WrongName: the names (DNS names and addresses) the server's
    // certificate was issued for, and the host connected to.
    QStringList issuedFor;
    QString connectedTo;
    // For Expired: the last day of the certificate that ended first, or the
    // first day of one that is not valid yet (whichever applies; invalid
    // when the dates could not be read).
    QDate expiredOn;
    QDate validFrom;

    friend bool operator==(const CertificateReasons &, const CertificateReasons &) = default;

private:
    QList<CertificateProblem> m_problems;
};
