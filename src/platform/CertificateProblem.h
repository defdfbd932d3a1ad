#pragma once

#include <QByteArray>

// Why a server's certificate was not accepted, in the terms a user can judge:
// the few reasons a camera's own certificate fails, and the rest.
enum class CertificateProblem { None, SelfSigned, Expired, WrongName, UnknownIssuer, Other };

namespace CertificateProblems {

// The reason for one of OpenSSL's certificate verification results
// (X509_V_ERR_...); X509_V_OK is no problem.
CertificateProblem fromVerifyResult(int verifyResult);

// "AB:CD:..." for the 32 bytes of a SHA-256 digest, as certificate dialogs
// show fingerprints.
QByteArray fingerprintText(const QByteArray &sha256);

} // namespace CertificateProblems
