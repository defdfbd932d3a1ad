// The reader of a server's WWW-Authenticate value on any bytes.
#include "AuthChallenge.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray value(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)AuthChallenge::offersDigest(value);
    return 0;
}
