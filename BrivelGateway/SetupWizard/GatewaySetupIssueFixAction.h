#pragma once

#include "KorUtils/RawTextEnum.h"

// The one-click fix a setup issue or preflight check may offer (see
// GatewaySetupWizardViewModel::applyFixAction).
class GatewaySetupIssueFixAction : public RawTextEnum<GatewaySetupIssueFixAction> {
    Q_GADGET
public:
    enum Value {
        suggestAvailablePort,
        restoreRecommendedListenerDefaults,
        restoreRecommendedAETitle,   // the AE title alone
        restoreRecommendedPort,      // the port alone
        restoreRecommendedLocalDefaults,
        useDefaultFolder,
        rerunFolderProbe,
        openListenerStep,
        openLocalFilesStep,
        openAccountStep,
    };
    Q_ENUM(Value)

    constexpr GatewaySetupIssueFixAction(Value value) : RawTextEnum(value) {}   // NOLINT: implicit like a case
    constexpr Value value() const { return static_cast<Value>(index()); }

    static const char* rawText(Value value);
};
