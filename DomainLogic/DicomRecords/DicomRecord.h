#pragma once

// The common root of the DICOM record interfaces, so that a list of records of mixed kinds can be
// told apart by kind.
class DicomRecord {
public:
    virtual ~DicomRecord() = default;
};
