#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

// Takes the body of a reply as its bytes arrive, on the transport's thread, instead of the body being
// held in memory: for a reply too large to hold, such as a whole study. A body it does not take is
// held as ever (a refusal's error report, a redirect). Used where the session reads the reply itself
// (BrvHttpRequest::largeReply).
class BrvReplySink {
public:
    virtual ~BrvReplySink() = default;

    // The reply's final head arrived: whether this sink takes its body.
    virtual bool accepts(int statusCode, const QList<QPair<QByteArray, QByteArray>>& headers) = 0;
    // The next bytes of the body; false stops the reply as failed.
    virtual bool write(QByteArrayView bytes) = 0;
    // The body's last byte arrived; false when the body cannot be taken as it is (the reply failed).
    virtual bool finish() = 0;
    // Why write() or finish() refused, for the reply's error text.
    virtual QString failure() const = 0;
};

// A sink made anew for every attempt of a request (and its redirects).
using BrvReplySinkSource = std::function<std::shared_ptr<BrvReplySink>()>;
