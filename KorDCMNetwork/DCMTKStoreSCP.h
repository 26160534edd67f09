#pragma once

#include "DicomModel/TransferSyntax.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IncomingFileSystem;

// The DICOM storage listener: a C-STORE and C-ECHO service class provider under one AE title and
// TCP port, built on DCMTK. The start call opens the port on the caller's thread, so a busy port
// is reported at once, and then takes connections until stop(). Every connection has a thread of
// its own, which reads the association request and serves the association, while another thread
// already waits for the next connection: peers that send at the same time do not wait for each
// other, and a peer that is silent, sends half a request or keeps its connection open after a
// refusal or a release delays no one. A refused or ended association is closed at once, without
// waiting for the peer to close its end. Up to 32 associations are served at once; a request
// beyond them is refused for the moment (rejected-transient), so its sender tries again.
// Each received file is written to a private folder of the listener's own inside the incoming
// folder (nothing else there is touched) under a name of our own (never one taken from the data),
// private to the user, and reported once it is complete and on disk (its data and its name
// synced), just before the sender is told it is stored. A data set that
// does not parse, or is not the instance its request names, is answered "cannot understand"; one
// that cannot be written completely or synced to disk (a full or failing disk), "out of resources".
// Neither is kept or reported.
//
// Associations whose called AE title is not the listener's are refused. Secure (TLS) connections
// are not offered: a start that asks for one fails.
//
// The callbacks run on the listener's threads, possibly several at once, and get plain values. They
// must not block for long (a slow callback holds up its association) and must not destroy this object.
class DCMTKStoreSCP {
public:
    // (calling AE title, association id): the association was accepted.
    using StartedCallback = std::function<void(QString callingAETitle, QString associationId)>;
    // (association id): the peer released the association. Its place is free by then: an
    // association started from this callback on is not refused as one too many.
    using CompleteCallback = std::function<void(QString associationId)>;
    // (association id, message): the association was aborted, timed out, cut by a stop, or refused
    // before it started; the message describes why.
    using FailedCallback = std::function<void(QString associationId, QString message)>;
    // (calling AE title, file path, association id, file size in bytes): one file was received
    // completely; it is called before the sender is told that the file is stored.
    using ProgressCallback =
        std::function<void(QString callingAETitle, QString filePath, QString associationId, double fileSizeBytes)>;
    // Asked for every association request; false refuses it. None accepts all.
    using ShouldAcceptAssociationCallback = std::function<bool()>;
    // Called whenever a command arrives on an association.
    using IncomingDataCallback = std::function<void()>;
    // (association id): asked before every command; true aborts that association. None cancels nothing.
    using IsCancelledCallback = std::function<bool(QString associationId)>;

    // What a start listens with.
    struct Options {
        QString aeTitle;
        qint32 port = 0;                        // 0: a free port the system picks, see boundPort()
        QString bindAddress;                    // an IPv4 address to listen on; empty: every interface
        qint32 timeout = 0;                     // seconds a peer may stay silent; 0 or less keeps DCMTK's 60
        std::optional<QString> incomingPath;    // the folder chosen for received files; none: defaultIncomingPath()
        bool secureConnection = false;          // TLS is not offered: asking for it fails the start
        // The calls that put received files on disk; none: the system's own.
        std::shared_ptr<IncomingFileSystem> fileSystem;
    };

    // What the listener reports; an empty one is not called (see the callback types above).
    struct Callbacks {
        StartedCallback started;
        CompleteCallback complete;
        FailedCallback failed;
        ProgressCallback progress;
        ShouldAcceptAssociationCallback shouldAcceptAssociation;
        IncomingDataCallback incomingData;
        IsCancelledCallback isCancelled;
    };

    // Results of the start call; anything but started means the listener does not run.
    enum StartResult : qint32 {
        started = 0,
        portUnavailable = 1,             // in use by another program, or not ours to open
        invalidArguments = 2,            // a port, AE title or security option the listener cannot use
        incomingFolderUnavailable = 3,   // the incoming folder cannot be created or written
        alreadyStarted = 4,              // this listener was started before
        stopRequested = 5,               // stop() came first
    };

    DCMTKStoreSCP();
    // Stops the listener and waits for its associations to end.
    ~DCMTKStoreSCP();
    DCMTKStoreSCP(const DCMTKStoreSCP&) = delete;
    DCMTKStoreSCP& operator=(const DCMTKStoreSCP&) = delete;

    // The transfer syntax offered first for stored objects (before the start call). The usual
    // uncompressed and encapsulated syntaxes are accepted after it, except that implicit little
    // endian as preference accepts that syntax only. Explicit little endian by default.
    void setPreferredTransferSyntax(TransferSyntax syntax);

    // Starts listening and returns a StartResult (0 when listening). The port is opened on the
    // caller's thread, so a port in use fails here; associations are then accepted on a thread of
    // the listener's own. A listener starts once; a restart is a new object. Safe to call while
    // another thread calls stop().
    [[nodiscard]] qint32 startListening(const Options& options, Callbacks callbacks);

    // Stops accepting, cuts the open associations (they report failed) and frees the port before
    // it returns. Safe from any thread but the listener's own callbacks; a no-op when not running.
    void stop();

    bool isListening() const;
    // The TCP port listened on after a successful start (the system's pick for port 0); 0 before.
    quint16 boundPort() const;
    // Why the last start failed, for diagnostics; empty after a successful start.
    QString lastError() const;
    // The folder received files go to, once started: the listener's private folder inside the
    // incoming path.
    QString incomingPath() const;

    // "Import" in the user's Documents folder.
    static QString defaultIncomingPath();
    // The complete files a listener on this incoming path received and that are still there, oldest
    // first; nothing else in the folder is ever listed. Read them before a start: files reported
    // after it may be among them.
    static QStringList receivedFiles(const QString& incomingPath);
    // The partial files a listener on this incoming path left when it was ended while writing them;
    // only while no listener on it runs are they all left over.
    static QStringList partialFiles(const QString& incomingPath);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
