// FunctionVersions: the one switch of the DSP's function versions.
//
// A function marked TS_TARGET_CLONES("arch=x86-64-v3", "default") is built once for each target
// named, and the dynamic linker picks the version for the processor through a resolver when the
// library loads. A build configured with TS_FUNCTION_VERSIONS off (which defines
// TS_NO_FUNCTION_VERSIONS) builds the baseline version alone, with the same results: the
// ThreadSanitizer build needs it, since its run-time cannot start while resolvers run first.
#pragma once

#if defined(TS_NO_FUNCTION_VERSIONS)
#define TS_TARGET_CLONES(...)
#else
#define TS_TARGET_CLONES(...) __attribute__((target_clones(__VA_ARGS__)))
#endif
