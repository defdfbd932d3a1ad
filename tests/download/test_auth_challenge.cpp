#include "AuthChallenge.h"

#include <gtest/gtest.h>

namespace {

TEST(AuthChallenge, digestIsAnsweredOnlyWhereTheDownloadCan)
{
    const struct
    {
        const char *value;
        bool digest;
    } cases[] = {
        {R"(Digest realm="cam", nonce="abc")", true},
        {R"(digest realm="cam", nonce="abc", algorithm=MD5-sess, qop="auth")", true},
        {R"(Digest realm="a, b", qop="auth-int,auth", algorithm="SHA-256")", true},
        {R"(Digest realm="cam", algorithm = sha-256-sess)", true},
        {R"(Basic realm="cam", Digest realm="cam", nonce="n")", true},
        {R"(Digest realm="cam", qop="auth-int")", false},
        {R"(Digest realm="cam", algorithm=SHA-512-256)", false},
        {R"(Digest realm="x", algorithm=SHA-512-256, Basic realm="Digest realm")", false},
        {R"(Basic realm="Digest realm=x")", false},
        {R"(Negotiate, NTLM)", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AuthChallenge::offersDigest(c.value), c.digest) << c.value;
}

} // namespace
