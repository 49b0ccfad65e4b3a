/*
 * Makes a blocking HTTP request asynchronous by wrapping it in a queue operation. The operation
 * keeps its own request and completion objects, so the caller's may go once the call returns.
 */
#include "Runtime/Platform/iOS/URLConnectionExtended.h"

#include "Platform/System/Motion.h"

void CustomSendAsynchronousRequest(const http::Request& request, sys::OperationQueue& queue,
                                   URLRequestCompletion completion)
{
    queue.AddOperation(
        [request, completion = std::move(completion)]
        {
            http::Response response;
            http::Error error;
            const std::string data = http::SendSynchronousRequest(request, response, error);
            if (completion)
                completion(response, data, error);
        });
}
