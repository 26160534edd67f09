#pragma once

#include <QList>
#include <QMetaEnum>

// Every case of an enumeration declared with Q_ENUM or Q_ENUM_NS, in declaration order, read from its
// meta information: the one list of an enumeration's cases, which a case added later cannot miss.
// Case is the enumeration itself, or a type made from each of its values (a RawTextEnum or RawValueEnum).
template <typename Case, typename Enum = Case>
const QList<Case>& metaEnumCases()
{
    static const QList<Case> cases = [] {
        const QMetaEnum meta = QMetaEnum::fromType<Enum>();
        QList<Case> all;
        all.reserve(meta.keyCount());
        for (int index = 0; index < meta.keyCount(); ++index)
            all.append(Case(static_cast<Enum>(meta.value(index))));
        return all;
    }();
    return cases;
}
