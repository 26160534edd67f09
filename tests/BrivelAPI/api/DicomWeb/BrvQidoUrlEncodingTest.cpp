/*
 * Tests how QIDO parameters become URL query text and where an encoding places them in an HTTP
 * request. query() sorts the keys and percent-encodes each value as UTF-8. A list becomes one pair
 * per element, named by the array style, and booleans follow the bool style. encode() puts that
 * text into the URL query or the form body depending on the destination and, when the destination
 * depends on the method, on the HTTP method.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoUrlEncoding.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using Destination = BrvQidoUrlEncoding::Destination;
using ArrayEncoding = BrvQidoUrlEncoding::ArrayEncoding;
using BoolEncoding = BrvQidoUrlEncoding::BoolEncoding;

namespace {

// Parses JSON text into the object that the encoder takes. Invalid text gives an empty object.
QJsonObject parameters(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Builds a bare request with only a method and a URL, so every header and body seen afterwards
// comes from encode().
BrvHttpRequest request(BrvHttpMethod method, const QString& url)
{
    BrvHttpRequest made;
    made.method = method;
    made.url = QUrl(url);
    return made;
}

} // namespace

TEST(BrvQidoUrlEncodingTest, WritesQueryTextAsQidoServersReadIt)
{
    // Each case pairs an encoding and its parameters with the exact query text expected. The
    // default encoding repeats a plain key for each list element and writes booleans as true and
    // false.
    const struct {
        const char* name;
        BrvQidoUrlEncoding encoding;
        QByteArray parameters;
        QString query;
    } cases[] = {
        {"sorted keys, repeated list key, literal boolean", BrvQidoUrlEncoding(),
         R"({"includefield":["00080060","00201208"],"fuzzymatching":true,"00100010":"SMITH*"})",
         "00100010=SMITH%2A&fuzzymatching=true&includefield=00080060&includefield=00201208"},
        {"an empty list gives no pair", BrvQidoUrlEncoding(), R"({"includefield":[],"fuzzymatching":true,"00100010":"SMITH*"})",
         "00100010=SMITH%2A&fuzzymatching=true"},
        {"space, slash and question mark", BrvQidoUrlEncoding(), R"({"k":"a b/c?d"})", "k=a%20b/c?d"},
        {"delimiters", BrvQidoUrlEncoding(), R"({"k":"^,+&=#[]@!$'();:"})",
         "k=%5E%2C%2B%26%3D%23%5B%5D%40%21%24%27%28%29%3B%3A"},
        {"unreserved stay", BrvQidoUrlEncoding(), R"({"k":"Az09-._~"})", "k=Az09-._~"},
        {"UTF-8", BrvQidoUrlEncoding(), R"({"k":"é"})", "k=%C3%A9"},
        {"brackets", BrvQidoUrlEncoding(Destination::queryString, ArrayEncoding::brackets), R"({"a":["x","y"]})",
         "a%5B%5D=x&a%5B%5D=y"},
        {"index in brackets", BrvQidoUrlEncoding(Destination::queryString, ArrayEncoding::indexInBrackets),
         R"({"a":["x","y"]})", "a%5B0%5D=x&a%5B1%5D=y"},
        {"numeric booleans", BrvQidoUrlEncoding(Destination::queryString, ArrayEncoding::noBrackets, BoolEncoding::numeric),
         R"({"t":true,"f":false})", "f=0&t=1"},
        {"numbers", BrvQidoUrlEncoding(), R"({"n":5,"x":0.5})", "n=5&x=0.5"},
        {"nested dictionary", BrvQidoUrlEncoding(), R"({"p":{"q":"r"}})", "p%5Bq%5D=r"},
        {"digits before capitals before small letters", BrvQidoUrlEncoding(), R"({"b":"1","B":"2","0":"3"})", "0=3&B=2&b=1"},
        {"nothing", BrvQidoUrlEncoding(), "{}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The text must match byte for byte, so the key order and the case of every escape are
        // fixed as well.
        EXPECT_EQ(c.encoding.query(parameters(c.parameters)), c.query);
    }
}

TEST(BrvQidoUrlEncodingTest, PlacesParametersByDestinationAndMethod)
{
    const QJsonObject some = parameters(R"({"a":"1"})");
    const BrvQidoUrlEncoding query;
    const BrvQidoUrlEncoding body(Destination::httpBody);
    const BrvQidoUrlEncoding byMethod(Destination::methodDependent);

    // With the query destination the pair is added after the existing x=1, not in its place.
    EXPECT_EQ(query.encode(request(BrvHttpMethod::get, "http://h/p?x=1"), some).url.toString(QUrl::FullyEncoded),
              QStringLiteral("http://h/p?x=1&a=1"));
    // The query destination puts parameters in the URL even for POST; only the method-dependent
    // destination looks at the method.
    EXPECT_EQ(query.encode(request(BrvHttpMethod::post, "http://h/p"), some).url.query(), QStringLiteral("a=1"));
    // An empty object adds no empty query, and absent parameters leave the URL exactly as given.
    EXPECT_FALSE(query.encode(request(BrvHttpMethod::get, "http://h/p"), QJsonObject()).url.hasQuery());
    EXPECT_EQ(query.encode(request(BrvHttpMethod::get, "http://h/p"), std::nullopt).url, QUrl("http://h/p"));

    // The body destination turns an empty object into a present empty byte body, not into no body,
    // and adds the form content type with its UTF-8 charset.
    const BrvHttpRequest empty = body.encode(request(BrvHttpMethod::get, "http://h/p"), QJsonObject());
    EXPECT_EQ(std::get<QByteArray>(empty.body), QByteArray(""));
    EXPECT_EQ(empty.header(QStringLiteral("content-type")), QStringLiteral("application/x-www-form-urlencoded; charset=utf-8"));
    BrvHttpRequest json = request(BrvHttpMethod::post, "http://h/p");
    json.headers.insert(QStringLiteral("content-type"), QStringLiteral("application/json"));
    // A content type already set, even under a lowercase name, is kept. It is then read back under
    // a different case, so header lookup ignores case.
    EXPECT_EQ(body.encode(json, some).header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));

    // GET, HEAD and DELETE carry the parameters in the URL and leave the body empty.
    for (const BrvHttpMethod method : {BrvHttpMethod::get, BrvHttpMethod::head, BrvHttpMethod::deleteMethod}) {
        const BrvHttpRequest placed = byMethod.encode(request(method, "http://h/p"), some);
        EXPECT_EQ(placed.url.query(), QStringLiteral("a=1"));
        EXPECT_TRUE(std::holds_alternative<std::monostate>(placed.body));
    }
    // POST, PUT and PATCH carry the same text as body bytes and get no URL query.
    for (const BrvHttpMethod method : {BrvHttpMethod::post, BrvHttpMethod::put, BrvHttpMethod::patch}) {
        const BrvHttpRequest placed = byMethod.encode(request(method, "http://h/p"), some);
        EXPECT_FALSE(placed.url.hasQuery());
        EXPECT_EQ(std::get<QByteArray>(placed.body), QByteArray("a=1"));
    }

    // An empty URL cannot take parameters, so encode throws an invalidRequest client error instead
    // of returning a request.
    try {
        query.encode(request(BrvHttpMethod::get, QString()), some);
        ADD_FAILURE() << "no error";
    } catch (const BrvHttpClientError& error) {
        EXPECT_EQ(error.kind(), BrvHttpClientError::Kind::invalidRequest);
    }
}

TEST(BrvQidoUrlEncodingTest, LeavesTextThatIsNotUnicodeAsItIs)
{
    // A lone high surrogate makes the text invalid UTF-16. escape then returns it unchanged, even
    // the space that it would otherwise encode.
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b c");
    EXPECT_EQ(BrvQidoUrlEncoding::escape(broken), broken);
    // A character outside the basic plane, stored as a surrogate pair, is encoded as its four
    // UTF-8 bytes.
    EXPECT_EQ(BrvQidoUrlEncoding::escape(QStringLiteral("😀")), QStringLiteral("%F0%9F%98%80"));
}
