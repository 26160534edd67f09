#pragma once

#include <QString>

// One unpacked archive: walk extractedFolder; temporaryFolder goes when its extractor is done.
struct ArchiveExtraction {
    QString extractedFolder;        // temporaryFolder + "/extracted"
    QString temporaryFolder;        // "BrivelGatewayManualImport-<UUID>" in the user's temporary folder
    int depth = 0;                  // archives around the unpacked one: 0 for one the user chose
    qint64 extractedFiles = 0;
    qint64 skippedEntries = 0;      // links, devices and names that lead outside: worth a warning
    bool privateModeNotKept = false;   // the file system refused or ignored 0600 and 0700: worth a warning
};
