#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QFile;

// The multipart/related body of a STOW batch, read from the files as it is sent: for each file, in
// order, "--<boundary>\r\n", "Content-Type: application/dicom\r\n\r\n", the file's bytes and "\r\n";
// then "--<boundary>--\r\n". No preamble, no epilogue, no other part header. Random access with a
// known size, so it is streamed, never held in memory; one file is open at a time, read ahead in
// blocks of readBlockSize so that the network layer's small reads cost no system call each. A file
// that no longer has the length it had when the body was made fails the read.
class BrvStowMultipartBody final : public QIODevice {
public:
    static constexpr qint64 readBlockSize = 1024 * 1024;

    // Reads the files' sizes and opens the body for reading. Throws BrvFileError for a file that is
    // missing or not a readable regular file; nothing is read from the files yet.
    static std::unique_ptr<BrvStowMultipartBody> open(const QStringList& files, const QByteArray& boundary);
    // The same body again, of files whose sizes are known: nothing on disk is touched until it is read.
    static std::unique_ptr<BrvStowMultipartBody> open(const QStringList& files, const QByteArray& boundary,
                                                      const QList<qint64>& fileSizes);
    ~BrvStowMultipartBody() override;

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    QList<qint64> fileSizes() const;   // in the order of the files
    QString failedFile() const { return m_failedFile; }   // the file whose read failed, if one did
    // Called when a read fails, with the file and the reason (errorString()), on the reading thread.
    void setFailureHandler(std::function<void(const QString& path, const QString& reason)> handler);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    struct Segment {
        qint64 offset = 0;   // of its first byte in the body
        qint64 length = 0;
        QByteArray bytes;    // framing, or
        QString path;        // a file's contents
    };

    BrvStowMultipartBody() = default;
    void append(Segment segment);
    qint64 readSegment(const Segment& segment, qsizetype index, qint64 from, char* data, qint64 maxSize);
    qint64 readFile(const Segment& segment, qint64 from, char* data, qint64 wanted);
    qint64 fail(const QString& path, const QString& reason);   // -1

    std::vector<Segment> m_segments;
    qint64 m_size = 0;
    std::unique_ptr<QFile> m_file;   // the file being read
    qsizetype m_fileSegment = -1;    // its segment
    QByteArray m_block;              // bytes of that file read ahead
    qint64 m_blockFrom = 0;          // the offset in the file of the block's first byte
    qint64 m_blockLength = 0;        // 0: nothing read ahead
    QString m_failedFile;
    std::function<void(const QString& path, const QString& reason)> m_failureHandler;
};
