// IPC round trip through the real bridge: the app under WebDriver, calls
// made from its page. The page's clock is coarse, so per-call times are not
// taken; a batch of sequential calls gives the mean round trip, and a batch
// of concurrent calls the throughput.
//
//   node bench/ipc.mjs --out <json> [--calls N]
import fs from "node:fs";
import { openSession } from "../tests/e2e/lib/driver.mjs";

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
const calls = Number(args.calls ?? 3000);

const measure = `
  const [command, payload, calls, done] = arguments;
  (async () => {
    for (let i = 0; i < 200; i++) await NativeBridge.invoke(command, payload);
    const batches = [];
    for (let b = 0; b < 10; b++) {
      const start = performance.now();
      for (let i = 0; i < calls / 10; i++) await NativeBridge.invoke(command, payload);
      batches.push((performance.now() - start) / (calls / 10));
    }
    const start = performance.now();
    await Promise.all(Array.from({ length: calls }, () => NativeBridge.invoke(command, payload)));
    const concurrentMs = performance.now() - start;
    done({ batchMeansMs: batches, concurrentCallsPerSecond: calls / (concurrentMs / 1000) });
  })().catch((error) => done({ error: String(error) }));`;

const session = await openSession();
try {
  await session.waitForTitle("Larkmoor GUI");
  await session.setTimeouts({ script: 300000 });
  const results = {};
  for (const [name, command, payload] of [
    ["greet", "greet", { name: "bench" }],
    ["app version (permission check)", "plugin:app|version", {}],
  ]) {
    results[name] = await session.executeAsync(measure, [command, payload, calls], { timeoutMs: 310000 });
  }
  fs.writeFileSync(args.out, JSON.stringify({ calls, results }, null, 2));
} finally {
  await session.close();
}
