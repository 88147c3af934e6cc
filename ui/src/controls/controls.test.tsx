import { StrictMode } from "react";
import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it, vi } from "vitest";
import { DropdownSelect } from "./DropdownSelect";
import { FileLocationField } from "./FileLocationField";
import { OptionSelect } from "./OptionSelect";
import { TextField } from "./TextField";
import { ToggleButton } from "./ToggleButton";

const defaultPath = "C://Users/Default/Documents/Larkmoor-Model.gguf";

/** A bridge whose every call waits until the test settles it. */
function deferredBridge() {
  const pending: { resolve(value: unknown): void; reject(error: unknown): void }[] = [];
  const invoke = vi.fn(
    (..._args: unknown[]) => new Promise((resolve, reject) => pending.push({ resolve, reject })),
  );
  window.NativeBridge = { invoke };
  return { invoke, pending };
}

function watchConsole() {
  return [vi.spyOn(console, "error"), vi.spyOn(console, "warn")];
}

describe("FileLocationField", () => {
  function renderField() {
    const view = render(
      <StrictMode>
        <FileLocationField />
      </StrictMode>,
    );
    return {
      ...view,
      box: screen.getByRole("textbox") as HTMLInputElement,
      browse: screen.getByRole("button"),
    };
  }

  it("renders the path box and the browse button with their classes", () => {
    const { container, box, browse } = renderField();
    const field = container.firstElementChild!;
    expect(field.tagName).toBe("DIV");
    expect(field.className).toBe("flex bg-elevation-1 my-auto w-fit");
    expect([...field.children]).toEqual([box, browse]);
    expect(box.type).toBe("text");
    expect(box.value).toBe(defaultPath);
    expect(box.className).toBe(
      "inset-ring-primary focus-visible:inset-ring-2 p-2 pl-4 outline-none w-128 overflow-x-scroll font-mono text-sm",
    );
    expect(browse.className).toBe("bg-elevation-1 mx-2 cursor-pointer");
    const icon = browse.querySelector("svg")!;
    expect(browse.children).toHaveLength(1);
    expect(icon.getAttribute("data-icon")).toBe("ellipsis-vertical");
    expect(icon.getAttribute("data-prefix")).toBe("fas");
    expect(icon.getAttribute("viewBox")).toBe("0 0 128 512");
  });

  it("asks for one file, not a folder", async () => {
    const { invoke } = deferredBridge();
    const { browse } = renderField();
    await userEvent.click(browse);
    expect(invoke).toHaveBeenCalledExactlyOnceWith(
      "plugin:dialog|open",
      { options: { multiple: false, directory: false } },
      undefined,
    );
    expect(Object.isFrozen(invoke.mock.calls[0]![1] as object)).toBe(false);
    expect(Object.isFrozen((invoke.mock.calls[0]![1] as { options: object }).options)).toBe(true);
  });

  it.each([
    { outcome: "a chosen path", settle: "resolve", value: "/home/me/models/tiny.gguf", shown: "/home/me/models/tiny.gguf" },
    { outcome: "a cancelled dialog", settle: "resolve", value: null, shown: "typed by hand" },
    { outcome: "an empty path", settle: "resolve", value: "", shown: "typed by hand" },
    { outcome: "a refused call", settle: "reject", value: new Error("Command plugin:dialog|open not allowed by ACL"), shown: "typed by hand" },
  ])("after typing, $outcome leaves $shown in the box", async ({ settle, value, shown }) => {
    const warnings = watchConsole();
    const { pending } = deferredBridge();
    const { box, browse } = renderField();
    await userEvent.clear(box);
    await userEvent.type(box, "typed by hand");
    expect(box.value).toBe("typed by hand");
    await userEvent.click(browse);
    expect(pending).toHaveLength(1);
    await act(async () => {
      if (settle === "resolve") pending[0]!.resolve(value);
      else pending[0]!.reject(value);
    });
    expect(box.value).toBe(shown);
    for (const spy of warnings) expect(spy).not.toHaveBeenCalled();
  });

  it("keeps its text when the page has no bridge at all", async () => {
    const warnings = watchConsole();
    const { box, browse } = renderField();
    await userEvent.click(browse);
    await act(async () => {});
    expect(box.value).toBe(defaultPath);
    for (const spy of warnings) expect(spy).not.toHaveBeenCalled();
  });

  it("applies every path as it arrives, so the last one to arrive wins", async () => {
    const { pending } = deferredBridge();
    const { box, browse } = renderField();
    await userEvent.click(browse);
    await userEvent.click(browse);
    expect(pending).toHaveLength(2);
    await act(async () => pending[1]!.resolve("/second/press.gguf"));
    expect(box.value).toBe("/second/press.gguf");
    await act(async () => pending[0]!.resolve("/first/press.gguf"));
    expect(box.value).toBe("/first/press.gguf");
  });

  it("drops a path that arrives after it was unmounted, without a warning", async () => {
    const warnings = watchConsole();
    const { pending } = deferredBridge();
    const { browse, unmount } = renderField();
    await userEvent.click(browse);
    unmount();
    await act(async () => pending[0]!.resolve("/too/late.gguf"));
    await act(async () => {});
    for (const spy of warnings) expect(spy).not.toHaveBeenCalled();

    // A fresh field starts from the default, untouched by the late result.
    const { box } = renderField();
    expect(box.value).toBe(defaultPath);
  });
});

describe("ToggleButton", () => {
  const buttonBase =
    "outline-1 outline-primary p-2 min-w-48 font-semibold cursor-pointer relative overflow-hidden duration-300";
  const fillBase = "inset-0 duration-300 bg-primary block absolute -z-10";

  it.each([
    { props: {}, presses: 0, text: "Disabled", on: false },
    { props: {}, presses: 1, text: "Enabled", on: true },
    { props: {}, presses: 2, text: "Disabled", on: false },
    { props: {}, presses: 3, text: "Enabled", on: true },
    { props: { enabledText: "Yes", disabledText: "No" }, presses: 0, text: "No", on: false },
    { props: { enabledText: "Yes", disabledText: "No" }, presses: 1, text: "Yes", on: true },
    { props: { enabledText: "On" }, presses: 0, text: "Disabled", on: false },
    { props: { disabledText: "Off" }, presses: 1, text: "Enabled", on: true },
  ])("with $props after $presses presses reads $text", async ({ props, presses, text, on }) => {
    render(<ToggleButton {...props} />);
    const button = screen.getByRole("button");
    for (let i = 0; i < presses; i++) await userEvent.click(button);
    expect(button.textContent).toBe(text);
    expect(button.className).toBe(`${buttonBase} ${on ? "text-white" : "text-primary"}`);
    const fill = button.firstElementChild!;
    expect(fill.tagName).toBe("SPAN");
    expect(fill.textContent).toBe("");
    expect(fill.className).toBe(
      `${fillBase} ${on ? "translate-x-0 translate-y-0" : "-translate-x-full translate-y-full"}`,
    );
    expect(button.lastChild!.nodeType).toBe(Node.TEXT_NODE);
  });
});

describe("DropdownSelect", () => {
  const options = ["None", "Q4_0", "Q4_1", "Q5_0", "Q5_1", "Q8_0"];

  function renderDropdown() {
    const view = render(<DropdownSelect options={options} />);
    const container = view.container.firstElementChild as HTMLElement;
    return { container, button: screen.getByRole("button") };
  }

  it("starts closed on the first option", () => {
    const { container, button } = renderDropdown();
    expect(container.className).toBe("relative min-w-48");
    expect(button.className).toBe("bg-elevation-1 p-2 w-full font-semibold cursor-pointer");
    expect(button.textContent).toBe("None");
    expect(container.querySelector("ul")).toBeNull();
  });

  it("opens a list of every option and closes again on a second press", async () => {
    const { container, button } = renderDropdown();
    await userEvent.click(button);
    const list = container.querySelector("ul")!;
    expect(list.className).toBe("z-10 absolute bg-elevation-1 mt-1 w-full");
    expect([...list.children].map((li) => li.textContent)).toEqual(options);
    for (const li of list.children) {
      expect(li.className).toBe("hover:bg-primary p-2 hover:text-white cursor-pointer");
    }
    await userEvent.click(button);
    expect(container.querySelector("ul")).toBeNull();
    expect(button.textContent).toBe("None");
  });

  it.each([
    { pick: "Q5_1", shown: "Q5_1" },
    { pick: "None", shown: "None" },
    { pick: "Q8_0", shown: "Q8_0" },
  ])("choosing $pick shows $shown and closes the list", async ({ pick, shown }) => {
    const { container, button } = renderDropdown();
    await userEvent.click(button);
    await userEvent.click(screen.getByText(pick, { selector: "li" }));
    expect(button.textContent).toBe(shown);
    expect(container.querySelector("ul")).toBeNull();
  });

  it("stays open on a press elsewhere or on Escape", async () => {
    const { container, button } = renderDropdown();
    await userEvent.click(button);
    await userEvent.click(document.body);
    await userEvent.keyboard("{Escape}");
    expect(container.querySelector("ul")).not.toBeNull();
  });
});

describe("OptionSelect", () => {
  it("lists its options, starts on the first and keeps the user's choice", async () => {
    render(<OptionSelect options={["all", "only destructive", "none"]} />);
    const select = screen.getByRole("combobox") as HTMLSelectElement;
    expect(select.className).toBe(
      "relative p-2 outline-1 outline-primary min-w-48 overflow-hidden font-semibold duration-300 cursor-pointer",
    );
    expect([...select.options].map((o) => [o.value, o.text])).toEqual([
      ["all", "all"],
      ["only destructive", "only destructive"],
      ["none", "none"],
    ]);
    expect(select.value).toBe("all");
    await userEvent.selectOptions(select, "only destructive");
    expect(select.value).toBe("only destructive");
  });
});

describe("TextField", () => {
  it.each(["5 minutes", "", "not a number at all ✓"])("accepts %j without a message", async (text) => {
    const { container } = render(<TextField />);
    const box = screen.getByRole("textbox") as HTMLInputElement;
    expect(box.type).toBe("text");
    expect(box.hasAttribute("class")).toBe(false);
    expect(box.value).toBe("");
    if (text) await userEvent.type(box, text);
    expect(box.value).toBe(text);
    expect(container.childElementCount).toBe(1);
  });
});
