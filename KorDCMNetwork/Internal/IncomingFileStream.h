#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcostrma.h"

#include <QString>

// The output stream a received data set is written through, appended to a file that already holds
// its meta header. Every write and the close are checked: a file system that runs full, or
// fails otherwise, makes finish() fail with the reason, instead of leaving a short file behind
// that looks complete. Data arriving after a failure is taken and dropped, so the sender's
// data set can still be read off the wire and answered.
class IncomingFileStream final : public DcmOutputStream {
public:
    explicit IncomingFileStream(const QString& path);
    ~IncomingFileStream() override;
    IncomingFileStream(const IncomingFileStream&) = delete;
    IncomingFileStream& operator=(const IncomingFileStream&) = delete;

    // Closes the file; false, with the reason, when it could not be opened, written or closed.
    [[nodiscard]] bool finish(QString& error);

private:
    class Consumer final : public DcmConsumer {
    public:
        explicit Consumer(const QString& path);
        ~Consumer() override;
        Consumer(const Consumer&) = delete;
        Consumer& operator=(const Consumer&) = delete;

        OFBool good() const override { return OFTrue; }
        OFCondition status() const override { return EC_Normal; }
        OFBool isFlushed() const override { return OFTrue; }
        offile_off_t avail() const override;
        offile_off_t write(const void* buffer, offile_off_t length) override;
        void flush() override {}

        bool close(QString& error);

    private:
        void failWith(const char* what, int code);

        int m_descriptor = -1;
        QString m_error;   // the first failure
    };

    Consumer m_consumer;
};
