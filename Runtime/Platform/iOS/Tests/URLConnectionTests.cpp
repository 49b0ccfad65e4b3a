/*
 * Sends one request to a local HTTP server through an operation queue and checks the body, status
 * and error code handed to the completion, and the thread it ran on.
 */
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Platform/System/Motion.h"
#include "Runtime/Platform/iOS/URLConnectionExtended.h"

#include <gtest/gtest.h>

#include <thread>

TEST(URLConnection, RequestRunsOnTheQueueAndCompletes)
{
    LocalHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    sys::OperationQueue queue;
    http::Request request;
    request.url = server.Url("/a");
    std::string data;
    int32_t status = 0;
    // Starts at -1, so the 0 checked below can come only from a completion that ran.
    int32_t errorCode = -1;
    std::thread::id completionThread;
    CustomSendAsynchronousRequest(request, queue,
                                  [&](const http::Response& response, const std::string& body, const http::Error& error)
                                  {
                                      data = body;
                                      status = response.statusCode;
                                      errorCode = error.code;
                                      completionThread = std::this_thread::get_id();
                                  });
    // The completion writes to these locals by reference, so the queue must be empty before they
    // are read.
    queue.WaitUntilAllOperationsAreFinished();
    EXPECT_EQ(data, "ok");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(errorCode, 0);
    EXPECT_NE(completionThread, std::this_thread::get_id());
}
