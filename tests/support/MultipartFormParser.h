#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

// Reads a multipart/form-data body strictly, as a server would: the parts in order with their header
// lines, part name, file name, media type and bytes. None when the framing is broken.
class MultipartFormParser {
public:
    struct Part {
        QList<QPair<QByteArray, QByteArray>> headers;   // as sent, in order
        QByteArray name;
        std::optional<QByteArray> fileName;
        std::optional<QByteArray> contentType;
        QByteArray body;
    };

    // contentType: the request's Content-Type, which names the boundary.
    static std::optional<QList<Part>> parse(const QByteArray& body, const QByteArray& contentType);
    // The value of a parameter of a header such as Content-Disposition (quotes removed).
    static std::optional<QByteArray> parameter(const QByteArray& header, const QByteArray& name);
};
