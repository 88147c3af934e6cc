import { render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { HomePage } from "./HomePage";

const globals = globalThis as Record<string, unknown>;

afterEach(() => {
  delete globals.__BUILD_VERSION__;
  delete globals.__BUILD_GIT_HASH__;
});

function rows(block: Element) {
  return [...block.children].map((row) =>
    row.tagName === "BR" ? "<br>" : [...row.children].map((span) => span.textContent),
  );
}

describe("HomePage", () => {
  it.each([
    { version: "0.1.0", hash: "1bdbd70", shown: ["0.1.0", "1bdbd70"] },
    { version: "2.3.4-rc.1", hash: "unknown", shown: ["2.3.4-rc.1", "unknown"] },
    { version: undefined, hash: undefined, shown: ["", ""] },
    { version: "0.1.0", hash: undefined, shown: ["0.1.0", ""] },
  ])("with build values $version / $hash shows $shown", ({ version, hash, shown }) => {
    if (version !== undefined) globals.__BUILD_VERSION__ = version;
    if (hash !== undefined) globals.__BUILD_GIT_HASH__ = hash;
    const { container } = render(<HomePage />);
    const page = container.firstElementChild!;
    expect(page.className).toBe("flex flex-col justify-center items-center mt-20 h-max");
    const [heading, rule, build, status] = [...page.children];
    expect(page.childElementCount).toBe(4);
    expect(heading!.outerHTML).toBe(
      '<div class="text-center"><h1 class="font-medium text-2xl">Larkmoor Ironwood</h1></div>',
    );
    expect(rule!.outerHTML).toBe('<hr class="my-2 border-1 border-primary w-96">');
    expect(build!.className).toBe("space-y-1 min-w-64");
    expect(rows(build!)).toEqual([
      ["Core Build", "v0.0.0"],
      ["GUI Build", shown[0]],
      ["Commit Hash", shown[1]],
      "<br>",
      ["Last Updated", "26 Mar. 2015"],
      ["Last Update Check", "26 Mar. 2015"],
    ]);
    expect(status!.className).toBe("space-y-4 mt-12 min-w-72");
    expect(rows(status!)).toEqual([
      ["Background Service", "Running"],
      ["CLI Configuration", "Verified"],
    ]);
    const infoRow = build!.children[1]!;
    expect(infoRow.className).toBe("flex justify-between");
    expect([...infoRow.children].map((s) => s.className)).toEqual(["text-gray-500", "ml-4 font-semibold"]);
    const statusRow = status!.children[0]!;
    expect(statusRow.className).toBe("flex justify-between text-lg");
    expect([...statusRow.children].map((s) => s.className)).toEqual([
      "font-semibold",
      "ml-4 font-semibold text-primary",
    ]);
  });

  it("reads the build values again on every render", () => {
    globals.__BUILD_VERSION__ = "1.0.0";
    const { container, rerender } = render(<HomePage />);
    globals.__BUILD_VERSION__ = "1.0.1";
    rerender(<HomePage key="again" />);
    expect(container.querySelectorAll(".space-y-1 > div")[1]!.lastElementChild!.textContent).toBe("1.0.1");
  });
});
