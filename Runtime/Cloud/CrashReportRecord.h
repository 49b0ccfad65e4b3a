#pragma once

// One exception report as it is posted to the crash-reporting service.

#include <cstdint>
#include <string>

namespace KavelEngine::CloudWebService
{
struct CrashReportRecord
{
    std::string project_id;
    std::string message;
    std::string stack_trace;
    std::string version;
    std::string os;
    std::string cpu;
    std::string gfx;
    uint32_t counter = 0;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(project_id, "project_id");
        transfer.Transfer(message, "message");
        transfer.Transfer(stack_trace, "stack_trace");
        transfer.Transfer(version, "version");
        transfer.Transfer(os, "os");
        transfer.Transfer(cpu, "cpu");
        transfer.Transfer(gfx, "gfx");
        transfer.Transfer(counter, "counter");
    }
};
} // namespace KavelEngine::CloudWebService
