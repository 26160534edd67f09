/*
 * Splits a multipart/form-data body into its parts, checking the framing at every step and
 * returning nothing at the first break. parse gets the boundary from the Content-Type through
 * parameter, then moves a position from one delimiter to the next. For each part it reads the
 * header lines up to the blank line and takes the name, file name and media type from them. It
 * then cuts out the bytes that run up to the next CRLF and delimiter.
 */
#include "tests/support/MultipartFormParser.h"

std::optional<QByteArray> MultipartFormParser::parameter(const QByteArray& header, const QByteArray& name)
{
    // Each ';'-separated piece is tried in turn, so the first piece spelled exactly name= wins.
    // The comparison is case-sensitive.
    for (const QByteArray& piece : header.split(';')) {
        const QByteArray trimmed = piece.trimmed();
        if (!trimmed.startsWith(name + '='))
            continue;
        QByteArray value = trimmed.mid(name.size() + 1);
        // Only one pair of surrounding quotes is stripped; a value that is a single '"' has size 1
        // and is kept as it is.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

std::optional<QList<MultipartFormParser::Part>> MultipartFormParser::parse(const QByteArray& body,
                                                                         const QByteArray& contentType)
{
    if (!contentType.trimmed().startsWith("multipart/form-data"))
        return std::nullopt;
    const std::optional<QByteArray> boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + *boundary;
    // The body must open directly with the delimiter and CRLF, so any preamble before the first
    // delimiter fails the whole parse.
    if (!body.startsWith(delimiter + "\r\n"))
        return std::nullopt;

    QList<Part> parts;
    qsizetype position = delimiter.size() + 2;
    while (true) {
        const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
        const qsizetype next = body.indexOf("\r\n" + delimiter, position);
        // headEnd + 2 > next means the blank line would end beyond the start of the next
        // delimiter, so the head would run into the next part.
        if (headEnd < 0 || next < 0 || headEnd + 2 > next)
            return std::nullopt;
        Part part;
        // The head excludes the final blank line. Splitting on LF and trimming drops each CR. A
        // part with no header lines gives one empty line, which has no ':' and fails.
        for (const QByteArray& line : body.mid(position, headEnd - position).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon <= 0)
                return std::nullopt;
            const QByteArray name = trimmed.left(colon).trimmed();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            part.headers.append({name, value});
            if (name.compare("Content-Disposition", Qt::CaseInsensitive) == 0) {
                if (!value.startsWith("form-data"))
                    return std::nullopt;
                // A Content-Disposition without a name parameter leaves the name empty; a second
                // Content-Disposition line overwrites the first.
                part.name = parameter(value, "name").value_or(QByteArray());
                part.fileName = parameter(value, "filename");
            } else if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                part.contentType = value;
            }
        }
        // The head's blank line and the delimiter's line break may be one and the same for an empty body.
        part.body = headEnd + 4 <= next ? body.mid(headEnd + 4, next - headEnd - 4) : QByteArray();
        parts.append(part);
        // Steps over the CRLF and the delimiter. What follows must be "--", with or without a last
        // CRLF, or CRLF before the next head; anything else fails.
        position = next + 2 + delimiter.size();
        if (body.mid(position) == "--\r\n" || body.mid(position) == "--")
            return parts;
        if (body.mid(position, 2) != "\r\n")
            return std::nullopt;
        position += 2;
    }
}
