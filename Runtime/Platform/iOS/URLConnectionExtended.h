#pragma once

#include "Platform/Http/Http.h"

#include <functional>
#include <string>

namespace sys
{
class OperationQueue;
}

using URLRequestCompletion =
    std::function<void(const http::Response& response, const std::string& data, const http::Error& error)>;

// Adds an operation to the queue that performs the request synchronously and
// then calls the completion with response, data and error, on the queue's thread.
void CustomSendAsynchronousRequest(const http::Request& request, sys::OperationQueue& queue,
                                   URLRequestCompletion completion);
