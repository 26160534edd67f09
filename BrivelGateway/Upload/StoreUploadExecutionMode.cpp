/*
 * Maps each ExecutionMode value to its text, and any other value to an empty string.
 */
#include "BrivelGateway/Upload/StoreUploadExecutionMode.h"

namespace StoreUpload {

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
