// The stream parser alone, in MB/s of stream taken apart, fed in pieces of a
// TCP segment's size: a camera's stream, a stream whose pictures hold many
// near-boundary lines under the longest boundary a stream may name, and a
// stream that names a boundary of 100,000 characters (refused at once when
// the parser keeps to the standard's 70).
#include "MultipartStreamParser.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr qsizetype Piece = 1460;

struct Run
{
    double mbPerSecond = 0;
    int parts = 0;
    MultipartStreamParser::Error error = MultipartStreamParser::Error::None;
};

Run parse(const QByteArray &boundary, const QByteArray &stream, int rounds)
{
    Run run;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < rounds; ++r) {
        MultipartStreamParser parser(boundary, qint64(64) * 1024 * 1024);
        qsizetype done = 0;
        while (done < stream.size()) {
            const qsizetype end = qMin(stream.size(), (done / Piece + 1) * Piece);
            const qsizetype took = parser.feed(stream.constData() + done, end - done);
            done += took;
            if (parser.hasPart()) {
                parser.takePart();
                ++run.parts;
            } else if (took == 0) {
                break;
            }
        }
        run.error = parser.error();
        if (run.error != MultipartStreamParser::Error::None)
            break;
    }
    const double seconds = qMax<qint64>(1, clock.nsecsElapsed()) / 1e9;
    run.mbPerSecond = double(stream.size()) * rounds / (1024.0 * 1024.0) / seconds;
    return run;
}

QByteArray stream(const QByteArray &boundary, int parts, const QByteArray &body, bool withLength)
{
    QByteArray out;
    for (int i = 0; i < parts; ++i) {
        out += "--" + boundary + "\r\nContent-Type: image/jpeg\r\n";
        if (withLength)
            out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
        out += "\r\n" + body + "\r\n";
    }
    return out + "--" + boundary + "--\r\n";
}

void print(const char *name, const Run &run)
{
    if (run.error != MultipartStreamParser::Error::None)
        std::printf("%-52s refused (error %d)\n", name, int(run.error));
    else
        std::printf("%-52s %8.1f MB/s (%d parts)\n", name, run.mbPerSecond, run.parts);
}

} // namespace

int main()
{
    QByteArray picture(50 * 1024, 'p');
    for (qsizetype i = 0; i < picture.size(); i += 97)
        picture[i] = '\n';
    print("camera stream, boundary \"frame\", no lengths", parse("frame", stream("frame", 100, picture, false), 10));
    print("camera stream, boundary \"frame\", with lengths", parse("frame", stream("frame", 100, picture, true), 10));

    // Every line of the picture starts as the boundary does and differs only
    // at its last character.
    const QByteArray longest(70, 'b');
    QByteArray nearMiss;
    while (nearMiss.size() < 50 * 1024)
        nearMiss += "\n--" + longest.left(69) + "x";
    print("70-character boundary, near-boundary lines", parse(longest, stream(longest, 100, nearMiss, false), 10));

    const QByteArray huge(100'000, 'h');
    print("100,000-character boundary, 200 KB parts",
          parse(huge, stream(huge, 16, QByteArray(200 * 1024, 'p'), true), 1));
    return 0;
}
