// The memory tests provoke allocation failures with impossible sizes; under
// the sanitizers the system allocator must answer those with null, as glibc
// does, instead of stopping the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}

extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
