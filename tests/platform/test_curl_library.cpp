// libcurl (and with it OpenSSL) is loaded at the first call into it, and every
// kind of value passes through the loaded functions unchanged.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <QFile>
#include <gtest/gtest.h>

namespace {

bool isMapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

TEST(CurlLibrary, loadedAtTheFirstCallAndValuesOfEveryKindPassThrough)
{
    EXPECT_FALSE(isMapped("/libcurl"));
    EXPECT_FALSE(isMapped("/libcrypto.so")); // nor OpenSSL, which the certificate check calls
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    EXPECT_TRUE(isMapped("/libcurl"));
    EXPECT_TRUE(QByteArray(curl_version()).startsWith("libcurl/"));

    CURL *easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    const char url[] = "http://127.0.0.1:9/picture.jpg";
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_URL, url), CURLE_OK);                               // text
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_TIMEOUT, 5L), CURLE_OK);                            // long
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(1) << 40), CURLE_OK); // 64-bit size
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard), CURLE_OK);                // function
    // An HTTP version libcurl does not know is refused: the number arrived as given.
    EXPECT_EQ(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, 999L), CURLE_UNSUPPORTED_PROTOCOL);
    char *effective = nullptr;
    ASSERT_EQ(curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    EXPECT_STREQ(effective, url);
    EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");

    CURLM *multi = curl_multi_init();
    ASSERT_NE(multi, nullptr);
    EXPECT_EQ(curl_multi_setopt(multi, CURLMOPT_MAX_TOTAL_CONNECTIONS, 3L), CURLM_OK);
    EXPECT_EQ(curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, nullptr), CURLM_OK);
    EXPECT_EQ(curl_multi_add_handle(multi, easy), CURLM_OK);
    EXPECT_EQ(curl_multi_remove_handle(multi, easy), CURLM_OK);
    EXPECT_EQ(curl_multi_cleanup(multi), CURLM_OK);
    curl_easy_cleanup(easy);
}

} // namespace
