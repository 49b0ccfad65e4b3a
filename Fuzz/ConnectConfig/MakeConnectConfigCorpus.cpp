// Writes the seed corpus of the remote configuration fuzz target:
//   MakeConnectConfigCorpus Fuzz/ConnectConfig/corpus
// Whole documents, partial ones, wrong types and two documents split by a NUL.
#include "Fuzz/CorpusFiles.h"

#include <cstdio>
#include <string>

// Builds the seeds in memory, then stores each under its own name in the folder given as the
// argument. Nothing goes ahead of the text, because the fuzz target takes its whole input as JSON
// and only cuts it at the first NUL. Exits with 0 when all are written, 1 when a write fails and 2
// on a wrong argument count.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeConnectConfigCorpus <folder>\n");
        return 2;
    }
    const struct
    {
        const char* name;
        // Held as std::string because seed-config-two has a NUL in its middle: the stored length
        // carries both documents into the file, where a C string would end after the first.
        std::string text;
    } seeds[] = {
        {"seed-config-every-key",
         R"({"connect":{"enabled":true,"events_end_point":"https://e.test/v1/events","protocol_version":1,)"
         R"("session":{"resume_timeout_in_sec":900,"dispatch_retry_in_sec":[1,2,30,60,120,300],"grouping":{)"
         R"("max_num_in_queue":200,"max_num_in_group":25,"min_wait_num_in_group":2,"max_timeout_in_sec":120,)"
         R"("archived_session_expiry_time_in_sec":86400,"max_continuous_request":10,)"
         R"("max_continuous_request_timeout_in_sec":30}}},"analytics":{"enabled":true,"events":{"custom_event":{)"
         R"("max_event_per_hour":50,"max_num_of_items":5,"max_total_items_size":250}}}})"},
        {"seed-config-negative",
         R"({"connect":{"session":{"dispatch_retry_in_sec":[0,-1,2.5,1e12,"a",null],"grouping":{)"
         R"("max_num_in_group":-30,"archived_session_expiry_time_in_sec":-1}}}})"},
        {"seed-config-wrong-types", R"({"connect":[1],"analytics":{"enabled":"false","events":3}})"},
        {"seed-config-two", std::string(R"({"connect":{"protocol_version":0}})") + '\0' +
                                R"({"analytics":{"enabled":false}})"},
        {"seed-config-empty", "{}"},
    };
    // The first failed write ends the run; seeds stored before it stay in the folder.
    for (const auto& seed : seeds)
        if (!WriteCorpusFile(argv[1], seed.name, std::vector<uint8_t>(seed.text.begin(), seed.text.end())))
            return 1;
    return 0;
}
