import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { DropdownSelect } from "../controls/DropdownSelect";
import { FileLocationField } from "../controls/FileLocationField";
import { OptionSelect } from "../controls/OptionSelect";
import { TextField } from "../controls/TextField";
import { ToggleButton } from "../controls/ToggleButton";
import { SettingsCatalogue, settingsPages } from "./catalogue";

const approvals = ["all", "only destructive", "none"];

// Section, key, title, description, control and its props, in display order.
const expected = [
  ["model", "location", "File Location", "By default, Larkmoor uses its included model. If you wish to use a different local model, select it here. .GGUF files supported", FileLocationField, {}],
  ["model", "quantization", "Model Quantization", "Quantizing your model may improve performance and save space. In most cases, quantization is inferred from your model file", DropdownSelect, { options: ["None", "Q4_0", "Q4_1", "Q5_0", "Q5_1", "Q8_0"] }],
  ["model", "gpuAcceleration", "GPU Acceleration (CUDA)", "Using the GPU for model interface can significantly speed up processing. ", ToggleButton, {}],
  ["watcher", "enabled", "Enable File Monitoring", "Enable Larkmoor to monitor files for changes and evaluate them for automatic commits.", ToggleButton, {}],
  ["watcher", "debounce", "Change Debounce Time", "To save resources and avoid overanalyzing your codebase, Larkmoor waits for your project to be untouched for this before running.", TextField, {}],
  ["watcher", "maxAge", "Max Stale Time", "Larkmoor will forcibly analyze changes older than this threshold, even if it would normally be debounced under the previous option.", TextField, {}],
  ["watcher", "maxDiffSize", "Max Diff Size", "Larkmoor will immediately run analysis if the diff size is larger than this threshold, irregardless of the debounce timer", TextField, {}],
  ["commits", "commitSize", "Ideal Commit Size", "Larkmoor will try to keep all its auto commits around this size. Some may be be smaller, but if one batch of work results in a large change diff, it will be split into multiple commits.", TextField, {}],
  ["commits", "parallelCommits", "Enable Parallel Commits", "If enabled, Larkmoor will have you work on branches parallel to your actual branches, and autocommit to the parallel branches. You can then manually configure your commits by merging parallel and main branches before committing to a remote", ToggleButton, {}],
  ["commits", "tagCommits", "Tag Commits", "Categorize each commit and prepend a short description eg. 'bugfix:' or 'feat:'", ToggleButton, {}],
  ["cli", "verbosity", "Response Length", "Determines if the model should provide in depth explanations or concise answers when responding.", OptionSelect, { options: ["succinct", "normal", "verbose", "exhaustive"] }],
  ["cli", "approveGit", "Manually Approve Git Actions", "If you are worried about Larkmoor making unwanted history changes, changing this to 'all' or 'only destructive' will require your input on these specified actions.", OptionSelect, { options: approvals }],
  ["cli", "approveCmds", "Manually Approve Console Commands", "If prompted, Larkmoor may run console commands to perform certain actions. This option will require your approval before running any commands.", OptionSelect, { options: approvals }],
] as const;

describe("SettingsCatalogue", () => {
  it("holds four sections and thirteen settings in display order", () => {
    expect(Object.keys(SettingsCatalogue)).toEqual(["model", "watcher", "commits", "cli"]);
    const flat = Object.entries(SettingsCatalogue).flatMap(([section, settings]) =>
      Object.keys(settings).map((key) => [section, key]),
    );
    expect(flat).toEqual(expected.map(([section, key]) => [section, key]));
    expect(new Set(flat.map(([, key]) => key)).size).toBe(13);
  });

  it.each(expected)("%s.%s is %j", (section, key, title, description, control, props) => {
    const entry = (SettingsCatalogue as Record<string, Record<string, { title: string; description: string; element: React.ReactElement }>>)[section]![key]!;
    expect(Object.keys(entry)).toEqual(["title", "description", "element"]);
    expect(entry.title).toBe(title);
    expect(entry.description).toBe(description);
    expect(entry.element.type).toBe(control);
    expect(entry.element.props).toEqual(props);
  });
});

describe("settingsPages", () => {
  it("has one page per section, built once", async () => {
    expect(Object.keys(settingsPages)).toEqual(["model", "watcher", "commits", "cli"]);
    const again = await import("./catalogue");
    expect(again.settingsPages).toBe(settingsPages);
    for (const key of Object.keys(settingsPages) as (keyof typeof settingsPages)[]) {
      expect(again.settingsPages[key]).toBe(settingsPages[key]);
    }
  });

  it.each(Object.keys(SettingsCatalogue) as (keyof typeof SettingsCatalogue)[])(
    "the %s page shows a row per setting with its title, description and control",
    (section) => {
      const { container } = render(settingsPages[section]);
      const page = container.firstElementChild as HTMLElement;
      expect(page.tagName).toBe("DIV");
      expect(page.className).toBe("space-y-8 mt-20 ml-8 p-4");
      const rows = [...page.children];
      const settings = expected.filter(([s]) => s === section);
      expect(rows).toHaveLength(settings.length);
      rows.forEach((row, index) => {
        const [, , title, description] = settings[index]!;
        expect(row.className).toBe("flex flex-wrap space-x-8 space-y-2");
        const [text, cell] = [...row.children] as HTMLElement[];
        expect(row.childElementCount).toBe(2);
        expect(text!.className).toBe("max-w-96");
        expect(text!.innerHTML).toBe(
          `<h3 class="font-semibold text-lg">${title}</h3>` +
            `<p class="text-gray-500 text-sm line-clamp-3">${description}</p>`,
        );
        expect(cell!.className).toBe("flex items-center");
        expect(cell!.childElementCount).toBe(1);
      });
    },
  );
});
