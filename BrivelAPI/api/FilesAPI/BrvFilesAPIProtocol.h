/*
 * Declares the file store's two operations as pure virtual coroutines. A caller holding a
 * BrvFilesAPIProtocol can then be given BrvFilesAPI or any other implementation.
 */
#pragma once

#include "BrivelAPI/Common/BrvCancellationToken.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/api/FilesAPI/BrvStlUploadModel.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The cloud's file store, so that callers can hold another implementation in its place.
class BrvFilesAPIProtocol {
public:
    // Virtual, so an implementation deleted through a base pointer is destroyed correctly.
    virtual ~BrvFilesAPIProtocol() = default;

    virtual QCoro::Task<QByteArray> download(QString fileId, BrvProgressCallback progress,
                                             std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
    virtual QCoro::Task<> uploadStl(BrvStlUploadModel request, QString fileUrl, QString name,
                                    BrvProgressCallback progressCompletion,
                                    std::optional<BrvCancellationToken> cancellation = std::nullopt) = 0;
};
