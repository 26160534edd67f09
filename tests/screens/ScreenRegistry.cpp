#include "tests/screens/ScreenRegistry.h"

std::vector<ScreenState>& ScreenRegistry::all()
{
    static std::vector<ScreenState> states;   // made on first use: registrations run before main()
    return states;
}

ScreenRegistration::ScreenRegistration(std::vector<ScreenState> states)
{
    for (ScreenState& state : states)
        ScreenRegistry::all().push_back(std::move(state));
}
