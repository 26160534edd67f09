#pragma once

#include <functional>

class BrivelAuthViewModel;
class GatewayAppState;
class NotificationCenter;
class Settings;
class Store;

// What the dashboard's screens and cards reach beyond their own view models: the shared state and
// sign-in model, the store, the settings, the notifications, and how the two study windows are
// opened. Every card is made from these.
struct DashboardServices {
    GatewayAppState& state;
    BrivelAuthViewModel& auth;
    Store& store;
    Settings& settings;
    NotificationCenter& notifications;
    std::function<void()> openLocalStudies;
    std::function<void()> openCloudStudies;
};
