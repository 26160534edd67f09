#pragma once

#include "KorDCMNetwork/DCMTKStoreSCP.h"
#include "KorDCMNetwork/Internal/AssociationPlaces.h"
#include "KorDCMNetwork/Internal/IncomingFolder.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <vector>

// What every association of one listener run shares: its own AE title, the transfer syntaxes it
// accepts, the caller's callbacks, the incoming folder, its places for associations and whether the
// listener is stopping.
struct ListenerContext {
    ListenerContext(QString aeTitle, std::vector<const char*> storageSyntaxUids,
                    std::vector<const char*> verificationSyntaxUids, DCMTKStoreSCP::Callbacks callbacks, IncomingFolder folder,
                    std::size_t maxAssociations)
        : aeTitle(std::move(aeTitle)),
          storageSyntaxUids(std::move(storageSyntaxUids)),
          verificationSyntaxUids(std::move(verificationSyntaxUids)),
          callbacks(std::move(callbacks)),
          folder(std::move(folder)),
          places(maxAssociations)
    {
    }

    const QString aeTitle;   // trimmed
    // Transfer syntax UIDs, most wanted first (DCMTK's static strings).
    const std::vector<const char*> storageSyntaxUids;
    const std::vector<const char*> verificationSyntaxUids;
    const DCMTKStoreSCP::Callbacks callbacks;
    const IncomingFolder folder;
    AssociationPlaces places;
    std::atomic<bool> stopping = false;
};
