import assert from "node:assert/strict";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { after, describe, it } from "node:test";
import { snapshotDist } from "./harness.mjs";

const snapshot = snapshotDist();
const distDir = snapshot.dir;
after(() => snapshot.remove());

describe("built entry page", () => {
  it("links the module script and then the stylesheet, with nothing inline", () => {
    const html = readFileSync(join(distDir, "index.html"), "utf8");
    const assets = readdirSync(join(distDir, "assets"));
    const script = assets.find((name) => /^index-[\w-]+\.js$/.test(name));
    const sheet = assets.find((name) => /^index-[\w-]+\.css$/.test(name));
    assert.ok(script && sheet, `assets: ${assets}`);

    const tags = [...html.matchAll(/<(!doctype html|html|head|meta|link|title|script|body|div)\b([^>]*)>/gi)].map(
      ([, tag, attributes]) => `${tag} ${attributes.trim().replace(/\s*\/$/, "")}`.trim(),
    );
    assert.deepEqual(tags, [
      "!doctype html",
      'html lang="en"',
      "head",
      'meta charset="UTF-8"',
      'link rel="icon" type="image/svg+xml" href="/vite.svg"',
      'meta name="viewport" content="width=device-width, initial-scale=1.0"',
      "title",
      `script type="module" crossorigin src="/assets/${script}"`,
      `link rel="stylesheet" crossorigin href="/assets/${sheet}"`,
      'body class="bg-background text-text"',
      'div id="root" class="flex min-h-screen"',
    ]);
    assert.match(html, /<title>Larkmoor GUI<\/title>/);
    assert.match(html, /<script [^>]*><\/script>\s*<link rel="stylesheet"[^>]*>\s*<\/head>/);
    assert.match(html, /<div id="root" class="flex min-h-screen"><\/div>\s*<\/body>/);
    assert.doesNotMatch(html, /<style|modulepreload|style=/);
  });

  it("carries the public files next to it", () => {
    const files = readdirSync(distDir);
    for (const name of ["vite.svg", "sample-emblem.svg"]) assert.ok(files.includes(name), name);
    const favicon = readFileSync(join(distDir, "vite.svg"), "utf8");
    assert.match(favicon, /viewBox="0 0 256 257"/);
    assert.match(favicon, /width="31.88" height="32"/);
    assert.equal(favicon.match(/<path /g).length, 2);
    assert.equal(favicon.match(/<linearGradient /g).length, 2);
    assert.match(readFileSync(join(distDir, "sample-emblem.svg"), "utf8"), /viewBox="0 0 206 231"/);
  });
});
