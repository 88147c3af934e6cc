import { describe, expect, it } from "vitest";
import { logoUrl } from "./logo";

const prefix = "data:image/svg+xml,";
const G = "#929292", L = "#68A66E", T = "#4FBFB6", F = "faint";
const grid = [
  [G, F, F, T, F],
  [L, F, T, T, F],
  [F, F, T, F, F],
  [F, T, T, F, L],
  [F, T, F, F, G],
];
const at = [1, 8.8, 16.6, 24.4, 32.2];

function parseLogo() {
  expect(logoUrl.startsWith(prefix)).toBe(true);
  const text = decodeURIComponent(logoUrl.slice(prefix.length));
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  expect(doc.querySelector("parsererror")).toBeNull();
  return doc.documentElement;
}

/** Bounding box of a path made of absolute M/H/V/A commands. */
function pathBox(d: string) {
  const xs: number[] = [], ys: number[] = [];
  let x = 0, y = 0;
  for (const [, cmd, args] of d.matchAll(/([MHVAZ])([^MHVAZ]*)/g)) {
    const n = args!.trim().split(/[\s,]+/).filter(Boolean).map(Number);
    if (cmd === "M") [x, y] = n as [number, number];
    else if (cmd === "H") x = n[0]!;
    else if (cmd === "V") y = n[0]!;
    else if (cmd === "A") [x, y] = [n[5]!, n[6]!];
    xs.push(x);
    ys.push(y);
  }
  const round = (v: number) => Math.round(v * 1e5) / 1e5;
  return [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)].map(round);
}

describe("the product logo", () => {
  it("is a percent-encoded SVG of 40 by 40 units with no default fill", () => {
    expect(logoUrl).not.toMatch(/base64/);
    expect(logoUrl.slice(prefix.length)).not.toMatch(/[<>"# ]/);
    const svg = parseLogo();
    expect(svg.tagName).toBe("svg");
    expect(svg.getAttribute("width")).toBe("40");
    expect(svg.getAttribute("height")).toBe("40");
    expect(svg.getAttribute("viewBox")).toBe("0 0 40 40");
    expect(svg.getAttribute("fill")).toBe("none");
  });

  it("draws the grid, then the teal staircase, then its six bridges, in that order", () => {
    const shapes = [...parseLogo().children];
    expect(shapes).toHaveLength(18 + 7 + 6);

    const cells = grid.flatMap((row, r) => row.map((fill, c) => ({ fill, x: at[c]!, y: at[r]! })));
    const plain = cells.filter((cell) => cell.fill !== T);
    plain.forEach((cell, i) => {
      const rect = shapes[i]!;
      expect(rect.tagName).toBe("rect");
      expect([rect.getAttribute("x"), rect.getAttribute("y")].map(Number)).toEqual([cell.x, cell.y]);
      expect([rect.getAttribute("width"), rect.getAttribute("height"), rect.getAttribute("rx")]).toEqual(["6.8", "6.8", "1"]);
      if (cell.fill === F) {
        expect(rect.getAttribute("fill")).toBe("#7F7F7F");
        expect(rect.getAttribute("fill-opacity")).toBe("0.15");
      } else {
        expect(rect.getAttribute("fill")).toBe(cell.fill);
        expect(rect.hasAttribute("fill-opacity")).toBe(false);
      }
    });

    const teal = cells.filter((cell) => cell.fill === T);
    teal.forEach((cell, i) => {
      const path = shapes[18 + i]!;
      expect(path.tagName).toBe("path");
      expect(path.getAttribute("fill")).toBe(T);
      const d = path.getAttribute("d")!;
      expect(d.match(/A1 1 0 0 1/g)).toHaveLength(4);
      expect(pathBox(d)).toEqual([cell.x, cell.y, cell.x + 6.8, cell.y + 6.8].map((v) => Math.round(v * 1e5) / 1e5));
    });

    const bridges = [
      [8.8, 28.6535, 15.6, 34.9238],
      [16.6, 20.2648, 23.4, 26.5352],
      [16.6, 12.9648, 23.4, 19.2352],
      [24.4, 5.16892, 31.2, 11.4392],
      [19.1633, 8.8, 25.4336, 15.6],
      [14.0367, 24.4168, 20.307, 31.2],
    ];
    bridges.forEach((box, i) => {
      const path = shapes[25 + i]!;
      expect(path.tagName).toBe("path");
      expect(path.getAttribute("fill")).toBe(T);
      expect(path.getAttribute("d")).not.toMatch(/A/);
      expect(pathBox(path.getAttribute("d")!)).toEqual(box);
    });
  });
});
