#pragma once

#include <QString>

// Which application of the product family this process is, and its version texts.
class AppInfo {
public:
    AppInfo() = delete;

    enum class App { brivelMD, brivelMx };

    static QString gatewayBundleIdentifier();
    static QString brivelMDBundleIdentifier();

    static bool isBrivelGateway();
    static bool isBrivelMD();
    static App app();
    static QString name();      // "CFBundleDisplayName", or empty
    static QString version();   // "CFBundleShortVersionString", or "Unknown"
    static QString build();     // "CFBundleVersion", or "Unknown"

    // The regulatory labels the viewer BrivelMD shows in its about window.
    static QString regulatoryDeviceLabel();
    static QString regulatoryManufacturerLabel();
};
