// Prints the plain and brotli sizes (quality 11, 22-bit window) of the built
// interface files in dist/, with the interface script's size budget.
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";

const dist = new URL("../../dist/", import.meta.url).pathname;
const budget = { plain: 321132, brotli: 95769 };

function brotliSize(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
    },
  }).length;
}

function walk(dir, prefix = "") {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? walk(join(dir, entry.name), `${prefix}/${entry.name}`) : [`${prefix}/${entry.name}`],
  );
}

let overBudget = false;
for (const file of walk(dist).sort()) {
  const bytes = readFileSync(join(dist, file));
  const line = `${file.padEnd(36)} ${String(bytes.length).padStart(8)} plain ${String(brotliSize(bytes)).padStart(8)} brotli`;
  if (/^\/assets\/index-.*\.js$/.test(file)) {
    const plain = bytes.length, brotli = brotliSize(bytes);
    const over = plain > budget.plain || brotli > budget.brotli;
    overBudget ||= over;
    console.log(`${line}   (budget ${budget.plain} / ${budget.brotli}${over ? ": OVER" : ""})`);
  } else {
    console.log(line);
  }
}
if (overBudget && process.argv.includes("--check")) process.exitCode = 1;
