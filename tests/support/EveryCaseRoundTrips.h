#pragma once

#include <QSet>
#include <QString>

#include <gtest/gtest.h>

// Every case of a RawTextEnum has a text of its own, not empty, that reads back as the same case:
// a case whose text is missing or copied from another fails here.
template <typename Enum>
void expectEveryCaseRoundTrips()
{
    QSet<QString> texts;
    for (const Enum& value : Enum::allCases()) {
        SCOPED_TRACE(value.rawValue().toStdString());
        EXPECT_FALSE(value.rawValue().isEmpty());
        EXPECT_EQ(Enum::fromRawValue(value.rawValue()), value);
        EXPECT_EQ(Enum::fromJson(value.toJson()), value);
        texts.insert(value.rawValue());
    }
    EXPECT_FALSE(Enum::allCases().isEmpty());
    EXPECT_EQ(texts.size(), Enum::allCases().size());
}
