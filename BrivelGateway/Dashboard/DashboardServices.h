#pragma once

class BrivelAuthViewModel;
class BrivelCloudStudiesWindowController;
class GatewayAppState;
class GatewayApplication;
class LocalStudiesWindowController;
class NotificationCenter;
class Settings;
class Store;

// What the dashboard's screens and cards reach beyond their own view models: the shared state and
// sign-in model, the composition root, and the two study windows. Every card is made from these.
struct DashboardServices {
    GatewayAppState& state;
    BrivelAuthViewModel& auth;
    Store& store;
    Settings& settings;
    NotificationCenter& notifications;
    LocalStudiesWindowController& localStudies;
    BrivelCloudStudiesWindowController& cloudStudies;

    static DashboardServices of(GatewayApplication& application, LocalStudiesWindowController& localStudies,
                                BrivelCloudStudiesWindowController& cloudStudies);
};
