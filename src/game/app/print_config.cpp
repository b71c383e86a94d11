/*
 * Downloads the configuration once in a small runtime of its own and prints the resulting table.
 * PrintConfig sets up the HTTP client and ConfigLoader, sends one request, steps the runtime until
 * the answer is in, then has the loader store the body and prints what it holds. Each check that
 * fails writes its reason to err and returns 1 before the next step.
 */
#include "game/app/print_config.h"

#include "engine/http/http_client.h"
#include "engine/runtime.h"
#include "game/startup/config_loader.h"

#include <chrono>
#include <ostream>

namespace qs::game {
namespace {

// Keeps one entry on one line whatever its text holds.
std::string OneLine(const std::string& text) {
    // A line break in a value comes out as a backslash and a letter. Backslashes already in the
    // text are not doubled, so the output is for reading and cannot be turned back exactly.
    std::string line;
    for (char c : text) {
        if (c == '\n') line += "\\n";
        else if (c == '\r') line += "\\r";
        else line += c;
    }
    return line;
}

}  // namespace

int PrintConfig(const ProgramOptions& options, std::ostream& out, std::ostream& err) {
    RuntimeOptions ro;
    ro.name = "print-config";
    ro.consoleLog = false;  // stdout is the table; reasons go to `err`
    Runtime runtime(ro);
    Runtime::Scope scope(runtime);
    ConfigLoader::Configure(runtime, {.host = options.configHost, .url = options.configUrl});
    auto& client = http::HttpClient::Of(runtime);
    client.Configure({.caFile = options.caFile});
    // A path that was given but is empty in the settings afterwards was not accepted. Stopping
    // here keeps the download from running without the CA file the operator asked for.
    if (!options.caFile.empty() && client.settings().caFile.empty()) {
        err << "print-config: the CA file " << options.caFile << " cannot be read\n";
        return 1;
    }
    // Asked of the loader after Configure, so the host and url options have already been applied.
    const std::string url = ConfigLoader::CONFIG_URL(runtime);
    if (url.empty()) {
        err << "print-config: no configuration server is set; give --config-host or --config-url\n";
        return 1;
    }
    const auto& settings = ConfigLoader::Settings(runtime);
    http::HttpRequest request;
    request.url = url;
    request.timeout = settings.requestTimeout;
    request.maxBodyBytes = settings.maxBodyBytes;
    auto download = client.Send(std::move(request));
    // The request's own time limit ends it; the margin only guards against a lost answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(settings.requestTimeout + 5);
    auto last = std::chrono::steady_clock::now();
    // No frame loop runs here, so this one does its work: it waits up to 100 ms for a result, then
    // steps the runtime by the time that really passed. With a requestTimeout of 10 it gives up
    // after 15 seconds.
    while (!download.IsDone() && std::chrono::steady_clock::now() < deadline) {
        client.WaitForResult(std::chrono::milliseconds(100));
        const auto now = std::chrono::steady_clock::now();
        runtime.Step(std::chrono::duration<double>(now - last).count());
        last = now;
    }
    // The loop also ends at the deadline, so completion is checked again before the result is
    // read.
    if (!download.IsDone()) {
        err << "print-config: " << url << ": no answer\n";
        return 1;
    }
    const http::HttpResult& result = download.Result();
    if (!result.Ok()) {
        err << "print-config: " << url << ": " << result.error << "\n";
        return 1;
    }
    std::string why;
    // The body goes through the loader, so the table shows the entries as the loader holds them
    // and not the raw text.
    if (!ConfigLoader::SaveConfigData(runtime, result.body, &why)) {
        err << "print-config: " << url << ": " << why << "\n";
        return 1;
    }
    for (const auto& [key, value] : ConfigLoader::Data(runtime)) out << key << " = " << OneLine(value) << "\n";
    return 0;
}

}  // namespace qs::game
