#pragma once

class BrivelAuthViewModel;
class GatewayAlerts;
class GatewayLogging;
class GatewayPrompts;
class NotificationCenter;
class Settings;

// What the cloud studies window and its series sheet are made from: the sign-in state they follow,
// the prompts their sign-in gates ask for the sign-in sheet, the notifications they observe, the
// transfer log of their queries and deletions, the alerts that ask before a deletion, and the
// settings that hold the device id their deletions send. Used on the GUI thread.
struct BrivelCloudBrowserServices {
    BrivelAuthViewModel& auth;
    GatewayPrompts& prompts;
    NotificationCenter& notifications;
    GatewayLogging& logger;
    GatewayAlerts& alerts;
    Settings& settings;
};
