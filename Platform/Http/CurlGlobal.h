#pragma once

namespace http
{
// libcurl's global set-up, once per process, before the first transfer.
void EnsureCurlGlobalInit();
} // namespace http
