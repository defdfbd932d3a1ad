#pragma once

#include "CurlMultiDriver.h"
#include "PictureUrl.h"

#include <QString>

// Why a picture download failed, in the words the status line has always
// used, and of which kind, for callers that judge a server rather than show
// a text (the camlet check). Pure: the download asks, nothing is kept here.
struct FetchFailure
{
    enum class Kind { None, HttpStatus, Unreachable, TimedOut, Tls, TooLarge, BadResponse, Aborted, Other };

    Kind kind = Kind::None;
    QString text;

    // What a transfer's end says by itself; Kind::None for an end that only
    // the reply read so far can judge (Ok, Stopped). stallTimeoutMs is the
    // silence the transfer was allowed.
    static FetchFailure ofTransfer(const CurlMultiDriver::Result &result, int stallTimeoutMs);
    // An address (or proxy port) that cannot be tried.
    static FetchFailure ofAddress(PictureUrl::Flaw flaw);

    // The texts of failures the download finds itself.
    static QString abortedText();
    static QString invalidResponseText();
    static QString headerTooLargeText();
    static QString tooManyRedirectsText(int most);
    // "Picture larger than 64 MB" for the default limit.
    static QString tooLargeText(qint64 maxBytes);
    static QString streamEndedText();
    static QString noDataText(int silenceMs);
    // Bytes came, but no whole picture among them.
    static QString noPictureText(int silenceMs);
    // A stream naming a boundary longer than a stream may have.
    static QString boundaryTooLongText(qsizetype most);
    // A download that had not ended when its owner's limit for the whole
    // transfer ran out.
    static QString transferTooLongText(int limitMs);

    // The text the status line shows for a failure text.
    static QString statusTextFor(const QString &failureText);
    // Texts from a server reach the status line: terminal controls (ESC,
    // BEL, ...) and other control characters are dropped.
    static QString printable(const QString &text);
    // A socket error (errno) as "text (Error #number)", with the numbers of
    // Windows Sockets the program has always shown for the common ones.
    static QString socketErrorText(int error);
};
