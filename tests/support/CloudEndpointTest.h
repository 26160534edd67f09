#pragma once

#include "BrivelAPI/Common/NetworkSettings.h"

#include "tests/support/CloudTestEnvironment.h"
#include "tests/support/MultipartFormParser.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

// The fixture of an endpoint test against the loopback cloud of CloudTestEnvironment: the stored
// token "endpoint-token" and user id 42, the server answering from its script, the requests made by
// this test, and files written under a private home.
class CloudEndpointTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NetworkSettings::setToken(QStringLiteral("endpoint-token"));
        NetworkSettings::setUserId(42);
        server().setHandler({});
        first = server().requests().size();
    }

    static ApiTestServer& server() { return CloudTestEnvironment::server(); }
    QList<RecordedRequest> requests() const { return server().requests().mid(first); }

    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile file(home.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    // The parts of a multipart request; none fails the test.
    static QList<MultipartFormParser::Part> partsOf(const RecordedRequest& request)
    {
        const std::optional<QList<MultipartFormParser::Part>> parts =
            MultipartFormParser::parse(request.body, request.header("Content-Type").value_or(QByteArray()));
        EXPECT_TRUE(parts) << "not a well-formed multipart form";
        return parts.value_or(QList<MultipartFormParser::Part>());
    }

    TestHome home;
    qsizetype first = 0;
};
