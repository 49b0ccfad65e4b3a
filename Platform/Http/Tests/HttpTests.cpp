#include "Platform/Http/Http.h"
#include "Platform/Http/Tests/LocalHttpServer.h"

#include <gtest/gtest.h>

TEST(Http, BlockingRequestGetsStatusHeadersAndBody)
{
    std::string body;
    http::Response response;
    http::Error error;
    {
        LocalHttpServer server("HTTP/1.1 201 Created\r\nContent-Length: 5\r\nX-Answer:  yes \r\n\r\nhello");
        http::Request request;
        request.url = server.Url("/path?q=1");
        request.method = "POST";
        request.body = "name=value";
        request.headers.emplace_back("X-Asked", "1");
        body = http::SendSynchronousRequest(request, response, error);
        EXPECT_NE(server.Requests().find("POST /path?q=1 HTTP/1.1"), std::string::npos);
        EXPECT_NE(server.Requests().find("X-Asked: 1"), std::string::npos);
        EXPECT_NE(server.Requests().find("name=value"), std::string::npos);
    }
    EXPECT_EQ(error.code, 0) << error.message;
    EXPECT_EQ(body, "hello");
    EXPECT_EQ(response.statusCode, 201);
    ASSERT_EQ(response.headers.size(), 2u);
    EXPECT_EQ(response.headers[1], (std::pair<std::string, std::string>{"X-Answer", "yes"}));
}

TEST(Http, FailuresAreReportedNotThrown)
{
    int port = 0;
    {
        LocalHttpServer closed("");
        port = std::stoi(closed.Url().substr(17));
    }
    const char* urls[] = {"", "file:///etc/passwd", "ftp://127.0.0.1/"};
    http::Request request;
    request.timeoutSeconds = 5;
    http::Response response;
    http::Error error;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(http::SendSynchronousRequest(request, response, error), "");
    EXPECT_NE(error.code, 0);
    EXPECT_FALSE(error.message.empty());
    EXPECT_EQ(response.statusCode, 0);
    for (const char* url : urls)
    {
        request.url = url;
        EXPECT_EQ(http::SendSynchronousRequest(request, response, error), "") << url;
        EXPECT_NE(error.code, 0) << url;
    }
}
