// Start-up and memory of build/larkmoor beside the bare web-view baseline.
// Runs inside a display (scripts/with-display). For every run and subject it
// spawns the program with LARKMOOR_READY_FILE set, takes the wall clock from
// spawn until the file holds its "rendered <ms>" line, lets the page settle,
// sums RSS and PSS over the program's whole process tree from
// /proc/<pid>/smaps_rollup, then closes the window and ends every process it
// started. The subjects alternate, so both see the same machine noise.
//
//   node bench/startup.mjs --app <bin> --baseline <bin> --page <url>
//        [--runs 7] [--settle-ms 1500] [--timeout-ms 30000] --out <json> --logs <dir>
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";

function parseArgs(argv) {
  const options = { runs: 7, settleMs: 1500, timeoutMs: 30000 };
  for (let i = 0; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`missing value for ${name}`);
    const key = name.replace(/^--/, "").replace(/-(\w)/g, (_, c) => c.toUpperCase());
    options[key] = ["runs", "settleMs", "timeoutMs"].includes(key) ? Number(value) : value;
  }
  for (const key of ["app", "baseline", "page", "out", "logs"]) {
    if (!options[key]) throw new Error(`--${key} is required`);
  }
  return options;
}

// Field 4 of /proc/<pid>/stat is the parent, field 22 the start time; the
// command name in field 2 may hold spaces and parentheses.
function readStat(pid) {
  try {
    const text = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const close = text.lastIndexOf(")");
    const rest = text.slice(close + 2).split(" ");
    return { pid, name: text.slice(text.indexOf("(") + 1, close), ppid: Number(rest[1]), start: rest[19] };
  } catch {
    return null;
  }
}

function processTree(root) {
  const all = fs.readdirSync("/proc").filter((n) => /^\d+$/.test(n)).map(Number).map(readStat).filter(Boolean);
  const tree = [];
  const queue = [root];
  while (queue.length > 0) {
    const pid = queue.shift();
    const self = all.find((p) => p.pid === pid);
    if (self) tree.push(self);
    for (const child of all) if (child.ppid === pid) queue.push(child.pid);
  }
  return tree;
}

function memoryOf(tree) {
  let rssKiB = 0;
  let pssKiB = 0;
  const processes = [];
  for (const proc of tree) {
    let text;
    try {
      text = fs.readFileSync(`/proc/${proc.pid}/smaps_rollup`, "utf8");
    } catch {
      continue; // gone meanwhile
    }
    const field = (name) => Number((text.match(new RegExp(`^${name}:\\s+(\\d+) kB`, "m")) || [])[1] || 0);
    rssKiB += field("Rss");
    pssKiB += field("Pss");
    processes.push(proc.name);
  }
  return { rssKiB, pssKiB, processes };
}

function alive(proc) {
  const now = readStat(proc.pid);
  return now !== null && now.start === proc.start;
}

async function waitFor(predicate, timeoutMs, stepMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (predicate()) return true;
    await sleep(stepMs);
  }
  return predicate();
}

// Closes the program's windows the way a person would, then falls back to
// signals; whatever of its tree is still there after that is killed by pid.
async function shutDown(child, tree) {
  const exited = () => child.exitCode !== null || child.signalCode !== null;
  try {
    const ids = execFileSync("xdotool", ["search", "--pid", String(child.pid)], { encoding: "utf8", timeout: 5000 })
      .split("\n").filter(Boolean);
    for (const id of ids) {
      try {
        execFileSync("wmctrl", ["-i", "-c", id], { timeout: 5000, stdio: "ignore" });
      } catch {
        // not a managed top-level window
      }
    }
  } catch {
    // no window found
  }
  if (!(await waitFor(exited, 5000, 20))) {
    child.kill("SIGTERM");
    if (!(await waitFor(exited, 3000, 20))) {
      child.kill("SIGKILL");
      await waitFor(exited, 3000, 20);
    }
  }
  await waitFor(() => tree.every((p) => !alive(p)), 5000, 50);
  for (const proc of tree) {
    if (alive(proc)) {
      try {
        process.kill(proc.pid, "SIGKILL");
      } catch {
        // already gone
      }
    }
  }
}

// What is running now, so that a signal (the runner's timeout, Ctrl-C) still
// ends it.
let running = null;
for (const signal of ["SIGINT", "SIGTERM"]) {
  process.on(signal, () => {
    if (running) {
      for (const proc of [...processTree(running.child.pid), ...running.tree]) {
        try {
          process.kill(proc.pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
      fs.rmSync(running.dir, { recursive: true, force: true });
    }
    process.exit(signal === "SIGINT" ? 130 : 143);
  });
}

async function measure(subject, options, label) {
  const ready = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "larkmoor-bench-")), "ready");
  const log = fs.openSync(path.join(options.logs, `${label}.log`), "w");
  const started = process.hrtime.bigint();
  const child = spawn(subject.command, subject.args, {
    env: { ...process.env, LARKMOOR_READY_FILE: ready },
    stdio: ["ignore", log, log],
  });
  const spawnError = new Promise((resolve) => child.once("error", resolve));
  running = { child, tree: [], dir: path.dirname(ready) };
  let line = "";
  const rendered = await Promise.race([
    waitFor(() => {
      try {
        line = fs.readFileSync(ready, "utf8");
      } catch {
        return false;
      }
      return /^rendered [\d.e+-]+\n$/.test(line);
    }, options.timeoutMs, 1),
    spawnError.then(() => false),
  ]);
  const wallMs = Number(process.hrtime.bigint() - started) / 1e6;
  let result = { ok: false, error: "did not render" };
  let tree = child.pid ? processTree(child.pid) : [];
  if (rendered) {
    await sleep(options.settleMs);
    tree = processTree(child.pid);
    running.tree = tree;
    result = { ok: true, wallMs, inProcessMs: Number(line.split(" ")[1]), ...memoryOf(tree) };
  } else if (child.exitCode !== null) {
    result.error = `exited with code ${child.exitCode} before rendering`;
  }
  if (child.pid) await shutDown(child, tree);
  running = null;
  fs.closeSync(log);
  fs.rmSync(path.dirname(ready), { recursive: true, force: true });
  return result;
}

const options = parseArgs(process.argv.slice(2));
fs.mkdirSync(options.logs, { recursive: true });
const subjects = {
  larkmoor: { command: options.app, args: [] },
  baseline: { command: options.baseline, args: [options.page, "--hold"] },
};
const results = { larkmoor: [], baseline: [] };
// Run 0 warms the caches for both and is not counted.
for (let run = 0; run <= options.runs; run += 1) {
  const order = run % 2 === 0 ? ["larkmoor", "baseline"] : ["baseline", "larkmoor"];
  for (const name of order) {
    const result = await measure(subjects[name], options, `${name}-${run}`);
    process.stderr.write(
      `bench: ${name} run ${run}${run === 0 ? " (warm-up)" : ""}: ` +
        (result.ok
          ? `${result.wallMs.toFixed(1)} ms wall, ${result.inProcessMs.toFixed(1)} ms in-process, ` +
            `${(result.pssKiB / 1024).toFixed(1)} MiB PSS in ${result.processes.length} processes\n`
          : `${result.error}\n`),
    );
    if (run > 0) results[name].push(result);
  }
}
fs.writeFileSync(options.out, JSON.stringify({ runs: options.runs, settleMs: options.settleMs, results }, null, 2));
