#pragma once

#include <QString>

#include <optional>

// Small DICOM files made at test time: no downloaded samples.
struct DicomFixture {
    enum class Pixels { grey16, rgb8 };
    enum class Content { image, structuredReport, encapsulatedPdf };   // the last two hold no pixels

    Pixels pixels = Pixels::grey16;
    Content content = Content::image;
    int rows = 8;
    int columns = 8;
    int frames = 1;
    bool jpegLsCompressed = false;      // already compressed (JPEG-LS lossless)
    bool withMetaHeader = true;         // false writes a bare dataset
    std::optional<QString> patientId = QStringLiteral("PAT-0001");   // none leaves the element out
    QString patientName = QStringLiteral("Test^Patient");
    QString modality = QStringLiteral("CT");
    QString studyDate = QStringLiteral("20260101");
    QString studyDescription = QStringLiteral("Fixture study");
    QString sopClassUid = QStringLiteral("1.2.840.10008.5.1.4.1.1.7");   // secondary capture
    QString studyInstanceUid;           // empty: a new UID
    QString seriesInstanceUid;          // empty: a new UID
    QString sopInstanceUid;             // empty: a new UID

    static DicomFixture grey16() { return {}; }
    static DicomFixture rgb8();
    static DicomFixture multiFrame(int frames = 3);
    static DicomFixture missingPatientId();
    static DicomFixture compressed();
    static DicomFixture structuredReport();
    static DicomFixture encapsulatedPdf();

    // Writes the file (the missing UIDs are filled in first) and returns the SOP Instance UID.
    // Aborts the test on failure: a fixture that cannot be made is a broken test, not a result.
    QString writeTo(const QString& path);
};
