#pragma once

// The video engine over libmpv. Initialised once at program start.
namespace PlayerEngine {
// Prepares the process for libmpv (numeric locale); call after the application object exists.
void initialize();
bool initialized();
} // namespace PlayerEngine
