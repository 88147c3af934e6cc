import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";

describe("the entry script", () => {
  it("publishes the build values and mounts the interface into #root at /", async () => {
    window.history.replaceState(null, "", "/");
    document.body.innerHTML = '<div id="root" class="flex min-h-screen"></div>';
    const globals = globalThis as Record<string, unknown>;
    delete globals.__BUILD_VERSION__;
    delete globals.__BUILD_GIT_HASH__;

    await import("./main");

    const version = JSON.parse(readFileSync(resolve(__dirname, "../package.json"), "utf8")).version;
    expect(globals.__BUILD_VERSION__).toBe(version);
    // The short revision the interface was built from: a commit of this checkout.
    const hash = globals.__BUILD_GIT_HASH__ as string;
    expect(hash).toMatch(/^[0-9a-f]{7,}$/);
    const commit = execFileSync("git", ["rev-parse", "--verify", `${hash}^{commit}`], { encoding: "utf8" });
    expect(commit.trim().startsWith(hash)).toBe(true);

    expect(await screen.findByText("Larkmoor Ironwood")).toBeTruthy();
    const root = document.getElementById("root")!;
    expect([...root.children].map((child) => child.tagName)).toEqual(["DIV", "NAV", "MAIN"]);
    expect(screen.getByRole("link", { name: "Home" }).getAttribute("aria-current")).toBe("page");
    const buildRow = screen.getByText("GUI Build").parentElement!;
    expect(buildRow.lastElementChild!.textContent).toBe(version);
    expect(screen.getByText("Commit Hash").parentElement!.lastElementChild!.textContent).toBe(hash);
  });
});
