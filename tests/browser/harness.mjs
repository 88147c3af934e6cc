// Serves the built interface from dist/ and drives Debian's Chromium against it.
import { cpSync, createReadStream, mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

export const repoRoot = resolve(fileURLToPath(new URL("../..", import.meta.url)));
export const distDir = join(repoRoot, "dist");
export const artifactsDir = join(repoRoot, "build", "artifacts", "browser");

const { chromium } = createRequire(join(repoRoot, "ui", "package.json"))("playwright-core");

const mediaTypes = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".png": "image/png",
};

function isFile(path) {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

/**
 * Copies dist/ to a private folder, so that a rebuild running meanwhile (the native
 * shell's build also writes dist/) cannot change the files under a running test.
 */
export function snapshotDist() {
  if (!isFile(join(distDir, "index.html"))) {
    throw new Error(`no built interface in ${distDir}: run "npm run build" in ui/ first`);
  }
  const dir = mkdtempSync(join(tmpdir(), "larkmoor-dist-"));
  cpSync(distDir, dir, { recursive: true });
  return { dir, remove: () => rmSync(dir, { recursive: true, force: true }) };
}

/** A static server for a copy of dist/ on 127.0.0.1; unknown paths get the entry page. */
export async function startServer() {
  const snapshot = snapshotDist();
  const root = snapshot.dir;
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    let file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !isFile(file)) file = join(root, "index.html");
    response.writeHead(200, { "Content-Type": mediaTypes[extname(file)] ?? "application/octet-stream" });
    createReadStream(file).pipe(response);
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: async () => {
      await new Promise((done) => server.close(done));
      snapshot.remove();
    },
  };
}

/** Chromium with a fresh profile, launched the way the project's browser tests always launch it. */
export async function launchBrowser() {
  const profile = mkdtempSync(join(tmpdir(), "larkmoor-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: [
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  return {
    context,
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}
