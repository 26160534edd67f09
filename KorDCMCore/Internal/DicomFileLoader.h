#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <QString>

// Reads the file at path into file, or throws DicomFileError saying why it is not DICOM. Large
// values such as the pixel data are checked for completeness but stay on disk until first used.
// A file is taken only when it has a meta header, or a dataset with SOP Class and Instance UIDs:
// the toolkit parses almost any bytes as some dataset, and those would otherwise pass.
void loadDicomFile(const QString& path, DcmFileFormat& file);
