#pragma once

#include "BrivelGateway/GatewayError.h"

#include <atomic>

// What T::shared() returns: the one T that the running application object owns. The application
// binds each of its members for as long as it holds them, so the engine reaches them without
// knowing the application; shared() with nothing bound, or a second binding, is a programming error.
template <typename T>
class ApplicationMember {
public:
    class NotBoundError final : public GatewayError {
    public:
        explicit NotBoundError(const char* typeName)
            : GatewayError(QStringLiteral("%1::shared() needs the application object, and none exists.")
                               .arg(QLatin1String(typeName)))
        {
        }
    };
    class AlreadyBoundError final : public GatewayError {
    public:
        explicit AlreadyBoundError(const char* typeName)
            : GatewayError(
                  QStringLiteral("A second application object would own another %1.").arg(QLatin1String(typeName)))
        {
        }
    };

    // The bound member; throws NotBoundError when no application object holds one.
    static T& get(const char* typeName)
    {
        T* const bound = s_bound.load();
        if (!bound)
            throw NotBoundError(typeName);
        return *bound;
    }

    // Binds member for the binding's lifetime.
    class Binding {
    public:
        Binding(T& member, const char* typeName)
        {
            T* expected = nullptr;
            if (!s_bound.compare_exchange_strong(expected, &member))
                throw AlreadyBoundError(typeName);
        }
        ~Binding() { s_bound.store(nullptr); }
        Binding(const Binding&) = delete;
        Binding& operator=(const Binding&) = delete;
    };

private:
    inline static std::atomic<T*> s_bound = nullptr;
};
