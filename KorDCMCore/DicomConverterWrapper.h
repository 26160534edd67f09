#pragma once

#include <QString>

#include <optional>

// Compression of stored DICOM files to JPEG-LS lossless (1.2.840.10008.1.2.4.80) before upload.
class DicomConverterWrapper {
public:
    DicomConverterWrapper() = delete;

    // Writes a JPEG-LS lossless copy of the DICOM file at path, with the same elements and SOP
    // Instance UID and pixels that decode to the same values, as a new private file (0600, in a
    // 0700 folder under the system's temporary folder) and returns its path; the caller removes it
    // after use. A file that is JPEG-LS lossless already is not copied: its own path comes back.
    // Compressed images (JPEG, JPEG-LS, RLE) are decoded first. Returns none, with the reason in
    // *errorDescription, for what cannot be converted: a file that is not DICOM, one without an
    // image (a structured report, an encapsulated PDF), or an image encoding that cannot be read.
    // Blocking; safe to call from several threads at once.
    [[nodiscard]] static std::optional<QString> convertToJPEGLossless(const QString& path,
                                                                      std::optional<QString>* errorDescription = nullptr);
    // The same, with the copy written into outputFolder, a private folder (0700) of the caller's that
    // exists; its name is "jpegls-", six random characters and ".dcm".
    [[nodiscard]] static std::optional<QString> convertToJPEGLossless(const QString& path, const QString& outputFolder,
                                                                      std::optional<QString>* errorDescription = nullptr);

private:
    static std::optional<QString> convert(const QString& path, const std::optional<QString>& outputFolder,
                                          std::optional<QString>* errorDescription);
};
