// Prints the benchmark table from the measurements scripts/bench gathered:
// start-up and memory (startup.json), the IPC round trip (ipc.json), asset
// serving (Google Benchmark JSON),
// and the sizes it reads itself (stripped binary, interface bundle).
//
//   node bench/report.mjs --root <repo> --startup <json> --ipc <json> --assets <json>
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];

const problems = [];
const rows = [];
const row = (measure, larkmoor, baseline = "", ratio = "") => rows.push([measure, larkmoor, baseline, ratio]);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => `${v.toFixed(v < 100 ? 1 : 0)} ms`;
const mib = (kib) => `${(kib / 1024).toFixed(1)} MiB`;
const bytes = (n) => (n >= 1024 * 1024 ? `${(n / 1048576).toFixed(2)} MiB` : n >= 1024 ? `${(n / 1024).toFixed(1)} KiB` : `${n} B`);
const times = (v) => `${v.toFixed(2)}x`;
const duration = (ns) => (ns >= 1e6 ? `${(ns / 1e6).toFixed(2)} ms` : ns >= 1e3 ? `${(ns / 1e3).toFixed(1)} us` : `${ns.toFixed(0)} ns`);

// 1 and 4: start-up and memory.
function startupRows() {
  let data;
  try {
    data = JSON.parse(fs.readFileSync(args.startup, "utf8"));
  } catch (error) {
    problems.push(`start-up and memory: no measurements (${error.message})`);
    row("start-up and memory", "not measured");
    return;
  }
  const ok = {};
  for (const name of ["larkmoor", "baseline"]) {
    ok[name] = data.results[name].filter((r) => r.ok);
    const failed = data.results[name].length - ok[name].length;
    if (failed > 0) problems.push(`${name}: ${failed} of ${data.results[name].length} runs did not render`);
  }
  if (ok.larkmoor.length === 0 || ok.baseline.length === 0) {
    row("start-up and memory", ok.larkmoor.length ? "measured" : "did not render", ok.baseline.length ? "measured" : "did not render");
    return;
  }
  const spread = (list, key, fmt) => {
    const values = list.map((r) => r[key]);
    return `${fmt(median(values))} [${fmt(Math.min(...values))}-${fmt(Math.max(...values))}]`;
  };
  const ratio = (key) => times(median(ok.larkmoor.map((r) => r[key])) / median(ok.baseline.map((r) => r[key])));
  const n = `${ok.larkmoor.length}/${ok.baseline.length} runs`;
  row(`start-up: exec to first render, wall clock (median [min-max], ${n})`,
    spread(ok.larkmoor, "wallMs", ms), spread(ok.baseline, "wallMs", ms), ratio("wallMs"));
  row("start-up: first render as timed inside the process",
    spread(ok.larkmoor, "inProcessMs", ms), spread(ok.baseline, "inProcessMs", ms), ratio("inProcessMs"));
  const procs = (list) => list[0].processes.length;
  row(`memory: RSS of the process tree, ${data.settleMs} ms after render (median)`,
    `${mib(median(ok.larkmoor.map((r) => r.rssKiB)))} (${procs(ok.larkmoor)} procs)`,
    `${mib(median(ok.baseline.map((r) => r.rssKiB)))} (${procs(ok.baseline)} procs)`, ratio("rssKiB"));
  row("memory: PSS of the process tree (median)",
    mib(median(ok.larkmoor.map((r) => r.pssKiB))), mib(median(ok.baseline.map((r) => r.pssKiB))), ratio("pssKiB"));
}

// 2: asset serving, from Google Benchmark's median aggregates.
function assetRows() {
  let data;
  try {
    data = JSON.parse(fs.readFileSync(args.assets, "utf8"));
  } catch (error) {
    problems.push(`asset serving: no measurements (${error.message})`);
    row("asset serving", "not measured");
    return;
  }
  const medians = data.benchmarks.filter((b) => b.aggregate_name === "median" || (b.run_type === "iteration" && !b.aggregate_name && b.repetitions <= 1));
  for (const b of data.benchmarks.filter((x) => x.error_occurred)) problems.push(`${b.name}: ${b.error_message}`);
  const scale = { ns: 1, us: 1e3, ms: 1e6, s: 1e9 };
  for (const b of medians) {
    const name = b.run_name || b.name.replace(/_median$/, "");
    const ns = b.real_time * scale[b.time_unit || "ns"];
    const size = b.plain_bytes !== undefined ? bytes(b.plain_bytes) : "";
    const packed = b.brotli_bytes ? ` from ${bytes(b.brotli_bytes)} brotli` : "";
    const rate = b.plain_bytes ? `${(b.plain_bytes / (ns / 1e9) / 1048576).toFixed(0)} MiB/s` : "";
    const label = name.startsWith("get ") ? `asset: lookup + decode ${name.slice(4)} (${size}${packed})` : `asset: AssetServer::serve ${name.slice(6)} (${size})`;
    row(label, `${duration(ns)} (median)`, "", rate);
  }
}

// 3: stripped size of a copy of the binary.
function sizeRows() {
  const binary = path.join(args.root, "build/larkmoor");
  const copyDir = fs.mkdtempSync(path.join(os.tmpdir(), "larkmoor-strip-"));
  const copy = path.join(copyDir, "larkmoor");
  try {
    execFileSync("strip", ["-o", copy, binary], { stdio: "pipe", timeout: 60000 });
    const full = fs.statSync(binary).size;
    const stripped = fs.statSync(copy).size;
    row("size: build/larkmoor stripped (unstripped)", `${bytes(stripped)} (${bytes(full)})`);
  } catch (error) {
    problems.push(`stripped size: ${error.message}`);
    row("size: build/larkmoor stripped", "not measured");
  } finally {
    fs.rmSync(copyDir, { recursive: true, force: true });
  }
}

// 5: the interface bundle, plain and brotli (quality 11, window 22).
function bundleRows() {
  const dir = path.join(args.root, "dist/assets");
  let files = [];
  try {
    files = fs.readdirSync(dir).filter((f) => /\.(js|css)$/.test(f)).sort((a, b) => (a.endsWith(".js") ? -1 : 1) - (b.endsWith(".js") ? -1 : 1) || a.localeCompare(b));
  } catch (error) {
    problems.push(`interface bundle: ${error.message}`);
  }
  if (files.length === 0) row("interface bundle", "not found");
  for (const file of files) {
    const plain = fs.readFileSync(path.join(dir, file));
    const packed = zlib.brotliCompressSync(plain, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
        [zlib.constants.BROTLI_PARAM_LGWIN]: 22,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: plain.length,
      },
    });
    const kind = file.endsWith(".js") ? "script" : "stylesheet";
    row(`interface ${kind} dist/assets/${file}: plain / brotli q11 w22`, `${bytes(plain.length)} / ${bytes(packed.length)}`, "", `${((packed.length / plain.length) * 100).toFixed(1)}% packed`);
  }
}

// The IPC round trip through the page's bridge.
function ipcRows() {
  let data;
  try {
    data = JSON.parse(fs.readFileSync(args.ipc, "utf8"));
  } catch (error) {
    problems.push(`IPC round trip: no measurements (${error.message})`);
    row("IPC round trip", "not measured");
    return;
  }
  for (const [name, result] of Object.entries(data.results)) {
    if (result.error) {
      problems.push(`IPC ${name}: ${result.error}`);
      continue;
    }
    const means = result.batchMeansMs;
    row(`IPC round trip: ${name}, mean per sequential call (median of ${means.length} batches of ${data.calls / means.length} [min-max])`,
      `${median(means).toFixed(3)} ms [${Math.min(...means).toFixed(3)}-${Math.max(...means).toFixed(3)}]`);
    row(`IPC throughput: ${name}, ${data.calls} concurrent calls`, `${Math.round(result.concurrentCallsPerSecond)} calls/s`);
  }
}

startupRows();
ipcRows();
assetRows();
sizeRows();
bundleRows();

const header = ["measure", "larkmoor", "baseline (bare web view)", "ratio / rate"];
const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
const line = (cells) => `| ${cells.map((c, i) => c.padEnd(widths[i])).join(" | ")} |`;
console.log(line(header));
console.log(`|${widths.map((w) => "-".repeat(w + 2)).join("|")}|`);
for (const r of rows) console.log(line(r));
if (problems.length > 0) {
  console.log("");
  for (const p of problems) console.log(`problem: ${p}`);
}
process.exitCode = problems.length > 0 ? 1 : 0;
