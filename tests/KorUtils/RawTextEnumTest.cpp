/*
 * Defines a three-case RawTextEnum whose cases map to raw texts. It checks the order of the cases,
 * exact and case-sensitive lookup by text, JSON round trips, hashing and equality, and the
 * messages thrown when JSON names no case.
 */
#include "KorUtils/RawTextEnum.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QSet>

#include <gtest/gtest.h>

namespace RawTextEnumTestCases {

// Declared in an order other than the texts' alphabetical one, with a text that only differs in case.
class Fruit : public RawTextEnum<Fruit> {
    // Q_GADGET and Q_ENUM make Value known to Qt's meta-object system, which is why the moc output
    // is included at the end.
    Q_GADGET
public:
    enum Value { pear, apple, appleUpper };
    Q_ENUM(Value)

    constexpr Fruit(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    // Turns the stored index back into a case.
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value)
    {
        switch (value) {
        case pear:
            return "pear";
        case apple:
            return "apple";
        case appleUpper:
            return "APPLE";
        }
        // Reached only for a value outside the three cases.
        return "";
    }
};

} // namespace RawTextEnumTestCases

using RawTextEnumTestCases::Fruit;

TEST(RawTextEnumTest, TextsMatchExactlyAndRoundTripThroughJson)
{
    EXPECT_EQ(Fruit::allCases(), (QList<Fruit>{Fruit::pear, Fruit::apple, Fruit::appleUpper}));   // declaration order
    for (const Fruit& fruit : Fruit::allCases()) {
        SCOPED_TRACE(fruit.rawValue().toStdString());
        EXPECT_EQ(Fruit::fromRawValue(fruit.rawValue()), fruit);
        EXPECT_EQ(Fruit::fromJson(fruit.toJson()), fruit);
        EXPECT_EQ(JsonCoding::decode<Fruit>(JsonCoding::encode(fruit)), fruit);
    }
    EXPECT_EQ(Fruit::fromRawValue(QStringLiteral("APPLE")), Fruit::appleUpper);
    // Lookup is exact: other capitals name no case, and neither does an empty text.
    EXPECT_EQ(Fruit::fromRawValue(QStringLiteral("Apple")), std::nullopt);
    EXPECT_EQ(Fruit::fromRawValue(QString()), std::nullopt);
    EXPECT_EQ(QSet<Fruit>({Fruit::pear, Fruit::apple, Fruit::pear}).size(), 2);
    // A case hashes like its raw text.
    EXPECT_EQ(qHash(Fruit(Fruit::apple)), qHash(QStringLiteral("apple")));
}

TEST(RawTextEnumTest, JsonThatNamesNoCaseIsRefusedWithItsReason)
{
    // Anything but a string fails with one message; a string that names no case fails with another
    // message that quotes it.
    const struct {
        const char* name;
        QJsonValue json;
        const char* message;
    } cases[] = {
        {"a number", QJsonValue(1), "Expected to decode String."},
        {"null", QJsonValue(), "Expected to decode String."},
        {"an unknown text", QJsonValue(QStringLiteral("plum")), "Cannot initialize from invalid String value plum"},
        {"a case's text in other capitals", QJsonValue(QStringLiteral("Pear")),
         "Cannot initialize from invalid String value Pear"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Fruit::fromJson(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const JsonDecodingError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

#include "RawTextEnumTest.moc"
