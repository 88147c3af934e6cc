import { describe, expect, it, vi } from "vitest";
import { invokeNative, openFileDialog } from "./native";

function mockBridge(result: Promise<unknown>) {
  const invoke = vi.fn((..._args: unknown[]) => result);
  window.NativeBridge = { invoke };
  return invoke;
}

describe("invokeNative", () => {
  it("hands command, arguments and options to the bridge unchanged and returns its promise", () => {
    const promise = Promise.resolve("hi");
    const invoke = mockBridge(promise);
    const args = { name: "x" };
    const options = { headers: { a: "b" } };
    expect(invokeNative("greet", args, options)).toBe(promise);
    expect(invoke).toHaveBeenCalledExactlyOnceWith("greet", args, options);
    expect(invoke.mock.calls[0]![1]).toBe(args);
    expect(invoke.mock.calls[0]![2]).toBe(options);
  });

  it("passes an empty arguments object when none is given", () => {
    const invoke = mockBridge(Promise.resolve(null));
    void invokeNative("greet");
    expect(invoke).toHaveBeenCalledExactlyOnceWith("greet", {}, undefined);
  });

  it("rejects with the bridge's error", async () => {
    mockBridge(Promise.reject(new Error("Command nope not found")));
    await expect(invokeNative("nope")).rejects.toThrow("Command nope not found");
  });
});

describe("openFileDialog", () => {
  it("freezes the options and asks for plugin:dialog|open", async () => {
    const invoke = mockBridge(Promise.resolve("/tmp/model.gguf"));
    const options = { multiple: false, directory: false };
    await expect(openFileDialog(options)).resolves.toBe("/tmp/model.gguf");
    expect(Object.isFrozen(options)).toBe(true);
    expect(invoke).toHaveBeenCalledExactlyOnceWith("plugin:dialog|open", { options }, undefined);
    expect((invoke.mock.calls[0]![1] as { options: unknown }).options).toBe(options);
  });

  it("sends empty options when none are given", async () => {
    const invoke = mockBridge(Promise.resolve(null));
    await expect(openFileDialog()).resolves.toBeNull();
    const sent = invoke.mock.calls[0]![1] as { options: object };
    expect(sent).toEqual({ options: {} });
    expect(Object.isFrozen(sent.options)).toBe(true);
  });

  it("rejects instead of throwing when the page has no bridge", async () => {
    await expect(openFileDialog({})).rejects.toBeInstanceOf(TypeError);
  });
});
