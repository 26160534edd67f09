/*
 * Lists the HTTP methods the library sends and maps each one to its uppercase verb on the wire.
 */
#pragma once

#include <QByteArray>

// deleteMethod is sent as DELETE.
enum class BrvHttpMethod { get, post, put, patch, deleteMethod, head };

// The method's name on the wire.
inline QByteArray httpVerb(BrvHttpMethod method)
{
    switch (method) {
    case BrvHttpMethod::get:
        return QByteArrayLiteral("GET");
    case BrvHttpMethod::post:
        return QByteArrayLiteral("POST");
    case BrvHttpMethod::put:
        return QByteArrayLiteral("PUT");
    case BrvHttpMethod::patch:
        return QByteArrayLiteral("PATCH");
    case BrvHttpMethod::deleteMethod:
        return QByteArrayLiteral("DELETE");
    case BrvHttpMethod::head:
        return QByteArrayLiteral("HEAD");
    }
    // A value outside the cases gives an empty verb.
    return {};
}
