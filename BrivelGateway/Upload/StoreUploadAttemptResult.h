#pragma once

namespace StoreUpload {

// What became of one candidate.
enum class AttemptResult {
    success,   // the cloud stored every instance of the file
    failed,   // the request failed, or the cloud did not confirm an instance
    missingFile,   // the stored file was gone
};

} // namespace StoreUpload
