#pragma once

#include "BrivelGateway/LocalStore/ParsedDicomFile.h"

#include <QVariantMap>

class DicomFile;

// Reads the element dictionary of a parsed file (DicomFile::dicomElements()) into its typed record.
namespace DicomElementValues {

// A value of the wrong kind counts as missing. Integers may also come as numbers or as decimal texts
// ("+12", "-3") that fit 64 bits; anything else keeps the field's default.
ParsedDicomFile parsedDicomFile(const QVariantMap& elements);
// The record of a read file: its elements, its Patient ID, and the frames its pixel data holds.
ParsedDicomFile parsedDicomFile(const DicomFile& file);

} // namespace DicomElementValues
