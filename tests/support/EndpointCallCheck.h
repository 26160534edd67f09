#pragma once

#include "tests/support/ApiTestServer.h"
#include "tests/support/CallOutcome.h"

#include <QByteArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

// Tables of endpoint calls against the loopback cloud: each row names the call, the reply the server
// gives and the request the call must make.
struct EndpointCall {
    const char* method;
    const char* target;   // as sent: path and query, percent-encoded
    QByteArray body;      // empty: no body; else the JSON object the body must equal
    QByteArray reply;     // the 200 reply's JSON
    std::function<QCoro::Task<>()> call;
};

// A call whose result the table does not look at.
template <typename T>
QCoro::Task<> dropped(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// One page of a list reply holding the one entity.
inline QByteArray pageOf(const QByteArray& entity)
{
    return R"({"count": 1, "totalCount": 1, "entities": [)" + entity + "]}";
}

// Makes the call, which must succeed with exactly one request of the row's method, target and body,
// with Accept "application/json" and the stored token.
inline void checkEndpointCall(ApiTestServer& server, const EndpointCall& row, const QByteArray& token)
{
    SCOPED_TRACE(row.target);
    const qsizetype before = server.requests().size();
    server.enqueue(ScriptedReply::json(200, row.reply));
    EXPECT_EQ(callOutcome(row.call()), "ok");
    const QList<RecordedRequest> made = server.requests().mid(before);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].method, row.method);
    EXPECT_EQ(made[0].target, row.target);
    EXPECT_EQ(made[0].header("Accept"), "application/json");
    EXPECT_EQ(made[0].header("Authorization"), token);
    if (row.body.isEmpty()) {
        EXPECT_TRUE(made[0].body.isEmpty());
    } else {
        EXPECT_EQ(made[0].header("Content-Type"), "application/json");
        EXPECT_EQ(QJsonDocument::fromJson(made[0].body), QJsonDocument::fromJson(row.body)) << made[0].body.constData();
    }
}

// The outcome of each call with its reply scripted, compared with the row's: "ok", or the start of
// the failure's description (callOutcome).
struct EndpointOutcome {
    const char* name;
    ScriptedReply reply;
    std::function<QCoro::Task<>()> call;
    std::string outcome;
};

inline void checkEndpointOutcome(ApiTestServer& server, const EndpointOutcome& row)
{
    SCOPED_TRACE(row.name);
    server.enqueue(row.reply);
    const std::string outcome = callOutcome(row.call());
    EXPECT_EQ(outcome.substr(0, row.outcome.size()), row.outcome);
    EXPECT_EQ(outcome == "ok", row.outcome == "ok");
}
