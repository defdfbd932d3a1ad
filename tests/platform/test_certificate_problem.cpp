#include "CertificateProblem.h"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

namespace {

TEST(CertificateProblem, verifyResultsNameTheReasonsAUserCanJudge)
{
    const struct
    {
        int result;
        CertificateProblem problem;
    } cases[] = {
        {X509_V_OK, CertificateProblem::None},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, CertificateProblem::SelfSigned},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, CertificateProblem::SelfSigned},
        {X509_V_ERR_CERT_HAS_EXPIRED, CertificateProblem::Expired},
        {X509_V_ERR_CERT_NOT_YET_VALID, CertificateProblem::Expired},
        {X509_V_ERR_HOSTNAME_MISMATCH, CertificateProblem::WrongName},
        {X509_V_ERR_IP_ADDRESS_MISMATCH, CertificateProblem::WrongName},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, CertificateProblem::UnknownIssuer},
        {X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE, CertificateProblem::UnknownIssuer},
        {X509_V_ERR_CERT_REVOKED, CertificateProblem::Other},
        {X509_V_ERR_CERT_SIGNATURE_FAILURE, CertificateProblem::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CertificateProblems::fromVerifyResult(c.result), c.problem) << c.result;
}

TEST(CertificateProblem, fingerprintsReadAsCertificateDialogsShowThem)
{
    EXPECT_EQ(CertificateProblems::fingerprintText(QByteArray::fromHex("0aff10")), QByteArray("0A:FF:10"));
}

} // namespace
