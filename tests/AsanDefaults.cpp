// The sanitizer build keeps a quarantine of freed memory to catch use after
// free; its default of 256 MB per process made each widget test hold about
// 750 MB, and the suite side by side ran the machine out of memory. 16 MB
// still catches a block used soon after it was freed. ASAN_OPTIONS set in the
// environment overrides this.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
