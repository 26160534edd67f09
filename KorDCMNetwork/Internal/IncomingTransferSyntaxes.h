#pragma once

#include "DicomModel/TransferSyntax.h"

#include <QList>

// The transfer syntaxes the listener accepts for stored objects, most wanted first: the peer's
// proposal is answered with the first of these it offers. The preferred syntax leads; implicit
// little endian as preference means that syntax only. A syntax that cannot be negotiated (unknown,
// implicit big endian) is no preference at all.
QList<TransferSyntax> incomingTransferSyntaxes(TransferSyntax preferred);

// What a verification (C-ECHO) context may use.
QList<TransferSyntax> verificationTransferSyntaxes();
