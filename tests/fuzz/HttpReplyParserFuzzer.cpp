// Reads the input as an HTTP/1.1 reply whole, cut in two where its first byte says, and from two devices:
// the outcomes must agree, and nothing may read out of bounds.
#include "BrivelAPI/Common/Internal/BrvHttp1ReplyParser.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 bodyLimit = 1024 * 1024;

struct Outcome {
    BrvHttp1ReplyParser::State state;
    int statusCode;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString failure;
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(BrvHttp1ReplyParser& parser)
{
    parser.endOfInput();
    return {parser.state(), parser.statusCode(), parser.headers(), parser.body(), parser.failure()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool bodyless = data[0] & 0x80;
    const QByteArray reply(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const qsizetype cut = reply.isEmpty() ? 0 : (data[0] & 0x7F) * reply.size() / 128;

    BrvHttp1ReplyParser whole(bodyless, bodyLimit);
    whole.feed(reply);
    const Outcome expected = outcomeOf(whole);

    BrvHttp1ReplyParser split(bodyless, bodyLimit);
    split.feed(QByteArray(reply.constData(), cut));
    split.feed(QByteArray(reply.constData() + cut, reply.size() - cut));
    if (!(outcomeOf(split) == expected))
        std::abort();

    BrvHttp1ReplyParser devices(bodyless, bodyLimit);
    for (QByteArray piece : {reply.first(cut), reply.sliced(cut)}) {
        QBuffer device(&piece);
        device.open(QIODevice::ReadOnly);
        devices.feedFrom(device);
    }
    if (!(outcomeOf(devices) == expected))
        std::abort();
    return 0;
}
