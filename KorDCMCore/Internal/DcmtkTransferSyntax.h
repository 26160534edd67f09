#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcxfer.h"

#include "DicomModel/TransferSyntax.h"

#include <optional>

// Our transfer syntaxes and DCMTK's, case by case by name: DCMTK releases renumber their enum.
E_TransferSyntax toDcmtkTransferSyntax(TransferSyntax syntax);
// None for a DCMTK syntax newer than our list.
std::optional<TransferSyntax> fromDcmtkTransferSyntax(E_TransferSyntax syntax);
