#pragma once

#include <QString>

#include <exception>

// The one place where a failure becomes the sentence a window shows: plain words for each kind of
// cloud failure, with the reply's status and the server's message where the reply had them, and
// never an empty text or a type name. The server's own message, when the reply has one, is the
// sentence. `fallback` says what failed: it stands for an error that carries nothing more specific
// (an error body without a message included), and comes before the sentence of a refused status or
// a failed connection that came without a body.
QString errorSentence(const std::exception& error, const QString& fallback = {});
QString errorSentence(const std::exception_ptr& error, const QString& fallback = {});
