#pragma once

#include "BrivelAPI/Common/BrvHttpRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A multipart/form-data body (RFC 7578) with a fresh random boundary: text parts that name only the
// part, and file parts with a file name and the media type of its extension. Files are checked when
// appended and streamed from disk when the form is sent, never copied.
class BrvMultipartFormData {
public:
    BrvMultipartFormData();

    enum class Extension { required, optional };

    void appendText(const QString& name, const QString& value);
    // A readable regular file whose name has an extension, unless it is optional; anything else marks
    // the form as failed.
    void appendFile(const QString& name, const QString& path, Extension extension = Extension::required);

    // Why the form cannot be sent (the first refused file), or none.
    const std::optional<QString>& failure() const { return m_failure; }
    const QByteArray& boundary() const { return m_boundary; }
    QString contentType() const;   // "multipart/form-data; boundary=" and the boundary
    // The form for the session, made anew for every attempt.
    BrvMultipartBody body() const;

    // The media type registered for the file name's extension, else "application/octet-stream".
    static QString mimeType(const QString& fileName);
    // A part or file name inside a quoted header parameter: quotes and line breaks percent-encoded.
    static QByteArray quoted(const QString& text);

private:
    struct Part {
        QString name;
        QByteArray text;
        std::optional<QString> filePath;
    };

    QByteArray m_boundary;
    QList<Part> m_parts;
    std::optional<QString> m_failure;
};
