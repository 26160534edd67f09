#pragma once

#include "BrivelAPI/Common/BrvReplySink.h"
#include "BrivelAPI/Common/Internal/BrvMultipartStreamSplitter.h"
#include "BrivelAPI/api/DicomWeb/WADO/BrvWadoError.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

// The instances of one study reply written as they arrive, each into a file of its own in a folder
// ("instance-000001.dcm" and on, private to the user), so that a study of any size needs little
// memory. It takes the body of a successful multipart/related reply of DICOM instances with a
// boundary; any other body is left to be held and read as a refusal. The files stay only when the
// retrieval keeps them: a sink dropped before, after a failure or for another attempt, removes the
// files it wrote. Written to on the transport's thread, read after the reply ended.
class BrvWadoStudyFiles final : public BrvReplySink {
public:
    // What the retrieval asks for: the type the reply must have.
    static inline const QString accept = QStringLiteral("multipart/related; type=\"application/dicom\"");

    explicit BrvWadoStudyFiles(QString folder);
    ~BrvWadoStudyFiles() override;
    BrvWadoStudyFiles(const BrvWadoStudyFiles&) = delete;
    BrvWadoStudyFiles& operator=(const BrvWadoStudyFiles&) = delete;

    bool accepts(int statusCode, const QList<QPair<QByteArray, QByteArray>>& headers) override;
    bool write(QByteArrayView bytes) override;
    bool finish() override;
    QString failure() const override;

    bool accepted() const;
    qint64 bodyBytes() const;   // of the body taken
    // Why the body taken could not be written whole: malformedMultipart or writeFailed; none when it was.
    std::optional<BrvWadoError::Kind> failedKind() const;
    // The files written, in reply order, which stay from now on.
    QStringList keep();
    // Removes the files written now, instead of when the sink goes.
    void discard();

private:
    bool beginFile();
    bool writeToFile(QByteArrayView bytes);
    bool endFile();
    bool failWriting(const QString& reason);
    void removeFiles();

    const QString m_folder;
    mutable std::mutex m_mutex;
    std::optional<BrvMultipartStreamSplitter> m_splitter;
    int m_descriptor = -1;   // of the file being written
    QStringList m_files;
    qint64 m_bodyBytes = 0;
    std::optional<BrvWadoError::Kind> m_failedKind;
    QString m_failure;
    bool m_kept = false;
    bool m_discarded = false;
};
