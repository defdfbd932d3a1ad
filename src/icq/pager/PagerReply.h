#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

// How the pager's reply is read: into a zeroed buffer of 1024 bytes at a time,
// each chunk contributing its text up to its first NUL byte, until a read
// returns fewer than 1024 bytes (a failed read counts as none). What a server
// sends after that short read is not read at all.
namespace PagerReply {

inline constexpr qsizetype ReadSize = 1024;

// Fills at most `size` bytes of `buffer` and says how many; 0 at the end,
// negative for a failed read.
using ReadChunk = std::function<qsizetype(char *buffer, qsizetype size)>;

struct Reading
{
    QByteArray text;
    int reads = 0;
};

Reading read(const ReadChunk &readChunk);

// The same over a reply that is wholly there: every read returns as much as
// is left, up to 1024 bytes.
Reading read(const QByteArray &reply);

} // namespace PagerReply
