#include "BrivelGateway/Upload/StoreUploadExecutionMode.h"

namespace StoreUpload {

const QList<ExecutionMode>& ExecutionMode::allCases()
{
    static const QList<ExecutionMode> cases{single, parallelFile, parallelBatch};
    return cases;
}

const char* ExecutionMode::rawText(Value value)
{
    switch (value) {
    case single:
        return "single";
    case parallelFile:
        return "parallel_file";
    case parallelBatch:
        return "parallel_batch";
    }
    return "";
}

} // namespace StoreUpload
