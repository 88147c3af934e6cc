// Asset serving cost: for every file of the generated bundle, one lookup +
// brotli decode (AssetBundle::get), and full requests (AssetServer::serve)
// for the entry page and the interface script, as the web view makes them.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "config/gen/generated.hpp"
#include "toolkit/core/app.hpp"
#include "toolkit/core/asset_server.hpp"

namespace {

// Joins the scheme and host into one origin string on the first call and keeps it; every serve URL
// in this file starts with it.
const std::string& origin() {
  static const std::string value = std::string(toolkit::kAppScheme) + "://" + toolkit::kAppHost;
  return value;
}

void getAsset(benchmark::State& state, std::string key) {
  const toolkit::AssetBundle& bundle = larkmoor::generated::assetBundle();
  std::size_t plain = 0;
  std::size_t compressed = 0;
  // Scans the entries once, before timing, for the stored compressed size reported as
  // brotli_bytes; it stays 0 if no entry has the key.
  for (const toolkit::AssetEntry& entry : bundle.entries()) {
    if (entry.key == key) compressed = entry.compressed.size();
  }
  for (auto _ : state) {
    auto bytes = bundle.get(key);
    if (!bytes) {
      state.SkipWithError("the bundle has no such key");
      return;
    }
    // Keeps the decoded size from the last iteration, so bytes processed is iterations times that
    // size: 1000 iterations of a 4096-byte file report 4096000 bytes.
    plain = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain));
  state.counters["plain_bytes"] = static_cast<double>(plain);
  state.counters["brotli_bytes"] = static_cast<double>(compressed);
}

void serveUrl(benchmark::State& state, std::string url) {
  // The server is built once, outside the loop, so only serve() is timed.
  const toolkit::AssetServer server(larkmoor::generated::assetBundle(), origin());
  std::size_t size = 0;
  for (auto _ : state) {
    toolkit::HttpResponse response = server.serve(url);
    // Any status but 200 stops this benchmark with an error instead of timing failure responses.
    if (response.status != 200) {
      state.SkipWithError("the request did not succeed");
      return;
    }
    size = response.body.size();
    benchmark::DoNotOptimize(response.body.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["plain_bytes"] = static_cast<double>(size);
}

}  // namespace

int main(int argc, char** argv) {
  const toolkit::AssetBundle& bundle = larkmoor::generated::assetBundle();
  std::string script;
  for (const toolkit::AssetEntry& entry : bundle.entries()) {
    const std::string key(entry.key);
    benchmark::RegisterBenchmark(("get " + key).c_str(), getAsset, key);
    // Takes the first key, in bundle entry order, that is under /assets/ and ends in .js; if none
    // matches, only the entry page gets a serve benchmark.
    if (script.empty() && key.starts_with("/assets/") && key.ends_with(".js")) script = key;
  }
  benchmark::RegisterBenchmark("serve /", serveUrl, origin() + "/");
  if (!script.empty()) {
    benchmark::RegisterBenchmark(("serve " + script).c_str(), serveUrl, origin() + script);
  }

  benchmark::Initialize(&argc, argv);
  // An unrecognized flag ends the run with exit code 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
