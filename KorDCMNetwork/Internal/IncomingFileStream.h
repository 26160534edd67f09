#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcostrma.h"

#include <QString>

class IncomingFileSystem;

// The output stream a received data set is written through, appended to a file that already holds
// its meta header. Every write, the sync and the close are checked: a file system that runs full,
// or fails otherwise, makes finish() fail with the reason, instead of leaving a short file behind
// that looks complete. Data arriving after a failure is taken and dropped, so the sender's
// data set can still be read off the wire and answered.
//
// The disk writes the file back while it arrives: every quarter megabyte written is handed to the
// disk at once, so that the sync at the end, before the sender is told the file is stored, has
// less left to wait for.
class IncomingFileStream final : public DcmOutputStream {
public:
    IncomingFileStream(const QString& path, IncomingFileSystem& fileSystem);
    ~IncomingFileStream() override;
    IncomingFileStream(const IncomingFileStream&) = delete;
    IncomingFileStream& operator=(const IncomingFileStream&) = delete;

    // Writes what is buffered and hands the rest of the file to the disk, without waiting: the file
    // can be read back meanwhile. False, with the reason, when it could not be opened or written.
    [[nodiscard]] bool finishWriting(QString& error);
    // Syncs the file's data to disk and closes it; false, with the reason, when it could not be
    // opened, written, synced or closed. A stream dropped without it closes the file unsynced.
    [[nodiscard]] bool finish(QString& error);

private:
    class Consumer final : public DcmConsumer {
    public:
        Consumer(const QString& path, IncomingFileSystem& fileSystem);
        ~Consumer() override;
        Consumer(const Consumer&) = delete;
        Consumer& operator=(const Consumer&) = delete;

        OFBool good() const override { return OFTrue; }
        OFCondition status() const override { return EC_Normal; }
        OFBool isFlushed() const override { return OFTrue; }
        offile_off_t avail() const override;
        offile_off_t write(const void* buffer, offile_off_t length) override;
        void flush() override {}

        bool syncAndClose(QString& error);
        void startWriteBack();
        const QString& error() const { return m_error; }

    private:
        void failWith(const char* what, int code);

        IncomingFileSystem& m_fileSystem;
        int m_descriptor = -1;
        off_t m_written = 0;          // the file's length so far, its meta header included
        off_t m_writeBackFrom = 0;    // where the bytes not yet handed to the disk begin
        bool m_writeBackWorks = true;
        QString m_error;   // the first failure
    };

    Consumer m_consumer;
};
