#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupFolderProbe.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <optional>

// The wizard's check of the chosen incoming folder, run on a worker thread so that a slow or hung
// mount never freezes the window. The answer for a folder is kept until another folder is checked or
// a check is asked for again; isChecking() is true from the start of a check to its answer. Lives on
// the GUI thread.
class GatewaySetupFolderCheck : public QObject {
    Q_OBJECT
public:
    using Result = GatewaySetupFolderProbe::FolderValidationResult;
    // Looks at the folder; called on the worker.
    using Probe = std::function<Result(const QString& folder)>;

    // None: GatewaySetupFolderProbe::check.
    explicit GatewaySetupFolderCheck(Probe probe = {}, QObject* parent = nullptr);
    ~GatewaySetupFolderCheck() override;

    bool isChecking() const { return m_checkingFolder.has_value(); }
    // The answer kept for the folder: the empty result when no folder is chosen, none while the folder
    // has not been answered yet.
    std::optional<Result> answer(const std::optional<QString>& folder) const;
    // Starts a check of the folder unless its answer is kept (and force is false) or a check of it
    // runs already; finished() follows the answer. A check of another folder under way is dropped.
    void request(const std::optional<QString>& folder, bool force);
    // The kept answer, else (and always with force) that of a new check, awaited.
    QCoro::Task<Result> check(std::optional<QString> folder, bool force);
    // Whether the folder is still one this user may enter, read and write, asked on the worker.
    QCoro::Task<bool> isUsable(QString folder);
    // The next request asks the file system again.
    void forget() { m_answeredFolder.reset(); }

signals:
    // A check ended and its answer is kept.
    void finished();

private:
    Probe m_probe;
    std::optional<QString> m_answeredFolder;   // the folder the kept answer is for
    Result m_answer;
    std::optional<QString> m_checkingFolder;   // the folder a check runs for
    quint64 m_generation = 0;                  // moved on by every check: an older answer is dropped
    QThreadPool m_pool;                        // last: drained first
};
