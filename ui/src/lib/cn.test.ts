import { describe, expect, it } from "vitest";
import { cn } from "./cn";

describe("cn", () => {
  it.each([
    { inputs: [], expected: "" },
    { inputs: ["p-2"], expected: "p-2" },
    { inputs: ["a", "b"], expected: "a b" },
    { inputs: ["a", ["b", ["c"]]], expected: "a b c" },
    { inputs: [{ a: true, b: false, c: 1, d: 0, e: null }], expected: "a c" },
    { inputs: [undefined, null, false, "", 0, "x"], expected: "x" },
    { inputs: [undefined, false], expected: "" },
    { inputs: ["text-primary", "text-white"], expected: "text-white" },
    { inputs: ["p-2 pl-4", "p-4"], expected: "p-4" },
    { inputs: ["p-2", "pl-4"], expected: "p-2 pl-4" },
    { inputs: ["-translate-x-full translate-y-full", "translate-x-0 translate-y-0"], expected: "translate-x-0 translate-y-0" },
    { inputs: ["font-thin", { "font-semibold text-primary": true }], expected: "font-semibold text-primary" },
    { inputs: ["outline-1 outline-primary", "text-primary"], expected: "outline-1 outline-primary text-primary" },
    { inputs: ["  a   b  "], expected: "a b" },
  ])("cn($inputs) is $expected", ({ inputs, expected }) => {
    expect(cn(...(inputs as Parameters<typeof cn>))).toBe(expected);
  });
});
