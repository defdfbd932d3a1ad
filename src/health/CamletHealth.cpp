#include "CamletHealth.h"

#include <array>
#include <utility>

namespace CamletHealth {

namespace {

constexpr std::array<std::pair<Status, const char *>, 8> Words = {{
    {Status::Ok, "ok"},
    {Status::NotJpeg, "not-jpeg"},
    {Status::HttpError, "http-error"},
    {Status::Unreachable, "unreachable"},
    {Status::Timeout, "timeout"},
    {Status::TlsError, "tls-error"},
    {Status::TooLarge, "too-large"},
    {Status::Unchanged, "unchanged"},
}};

} // namespace

QString word(Status status)
{
    for (const auto &[s, w] : Words) {
        if (s == status)
            return QLatin1String(w);
    }
    return {};
}

std::optional<Status> fromWord(const QString &text)
{
    for (const auto &[s, w] : Words) {
        if (text == QLatin1String(w))
            return s;
    }
    return std::nullopt;
}

} // namespace CamletHealth
