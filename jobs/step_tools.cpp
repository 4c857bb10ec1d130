#include "jobs/step_tools.h"

#include "jobs/trace.h"

#include <cstring>
#include <string>

namespace {

// Programs that ship beside burndeck.
constexpr const char* kShippedTools[] = {"vobmend", "burndeck-cdrecord", "burndeck-dvddao"};

void TraceStart(const ArgVector& args)
{
    const std::string arguments = args.Text();
    TracePrintf("Starting: %s %.256s", args.At(0), arguments.c_str());
    if (arguments.size() > 256)
        TracePrintf("%s\n", arguments.c_str() + 256);
    else
        TracePrintf("\n");
}

bool IsShipped(const char* program)
{
    for (const char* tool : kShippedTools)
        if (std::strcmp(program, tool) == 0)
            return true;
    return false;
}

}  // namespace

bool StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    if (args.Count() == 0)
        return false;
    TraceStart(args);
    // A setting that names a shipped program without a directory means the copy beside the
    // running program first, then one on PATH.
    char beside[4096];
    SpawnOptions resolved = options;
    if (IsShipped(args.At(0)) && FindBesideSelf(args.At(0), beside, sizeof beside))
        resolved.path = beside;
    return Spawn(args, resolved, pid);
}

bool EngineTools::StartTool(const ArgVector& args, const SpawnOptions& options, pid_t* pid)
{
    return ::StartTool(args, options, pid);
}
