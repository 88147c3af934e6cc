import type { ReactElement } from "react";
import { DropdownSelect } from "../controls/DropdownSelect";
import { FileLocationField } from "../controls/FileLocationField";
import { OptionSelect } from "../controls/OptionSelect";
import { TextField } from "../controls/TextField";
import { ToggleButton } from "../controls/ToggleButton";

export interface SettingEntry {
  title: string;
  description: string;
  element: ReactElement;
}

export type SettingsSection = Readonly<Record<string, SettingEntry>>;

/** Every setting of the four settings pages, in display order. */
export const SettingsCatalogue = {
  model: {
    location: {
      title: "File Location",
      description:
        "By default, Larkmoor uses its included model. If you wish to use a different local model, select it here. .GGUF files supported",
      element: <FileLocationField />,
    },
    quantization: {
      title: "Model Quantization",
      description:
        "Quantizing your model may improve performance and save space. In most cases, quantization is inferred from your model file",
      element: <DropdownSelect options={["None", "Q4_0", "Q4_1", "Q5_0", "Q5_1", "Q8_0"]} />,
    },
    gpuAcceleration: {
      title: "GPU Acceleration (CUDA)",
      description: "Using the GPU for model interface can significantly speed up processing. ",
      element: <ToggleButton />,
    },
  },
  watcher: {
    enabled: {
      title: "Enable File Monitoring",
      description:
        "Enable Larkmoor to monitor files for changes and evaluate them for automatic commits.",
      element: <ToggleButton />,
    },
    debounce: {
      title: "Change Debounce Time",
      description:
        "To save resources and avoid overanalyzing your codebase, Larkmoor waits for your project to be untouched for this before running.",
      element: <TextField />,
    },
    maxAge: {
      title: "Max Stale Time",
      description:
        "Larkmoor will forcibly analyze changes older than this threshold, even if it would normally be debounced under the previous option.",
      element: <TextField />,
    },
    maxDiffSize: {
      title: "Max Diff Size",
      description:
        "Larkmoor will immediately run analysis if the diff size is larger than this threshold, irregardless of the debounce timer",
      element: <TextField />,
    },
  },
  commits: {
    commitSize: {
      title: "Ideal Commit Size",
      description:
        "Larkmoor will try to keep all its auto commits around this size. Some may be be smaller, but if one batch of work results in a large change diff, it will be split into multiple commits.",
      element: <TextField />,
    },
    parallelCommits: {
      title: "Enable Parallel Commits",
      description:
        "If enabled, Larkmoor will have you work on branches parallel to your actual branches, and autocommit to the parallel branches. You can then manually configure your commits by merging parallel and main branches before committing to a remote",
      element: <ToggleButton />,
    },
    tagCommits: {
      title: "Tag Commits",
      description: "Categorize each commit and prepend a short description eg. 'bugfix:' or 'feat:'",
      element: <ToggleButton />,
    },
  },
  cli: {
    verbosity: {
      title: "Response Length",
      description:
        "Determines if the model should provide in depth explanations or concise answers when responding.",
      element: <OptionSelect options={["succinct", "normal", "verbose", "exhaustive"]} />,
    },
    approveGit: {
      title: "Manually Approve Git Actions",
      description:
        "If you are worried about Larkmoor making unwanted history changes, changing this to 'all' or 'only destructive' will require your input on these specified actions.",
      element: <OptionSelect options={["all", "only destructive", "none"]} />,
    },
    approveCmds: {
      title: "Manually Approve Console Commands",
      description:
        "If prompted, Larkmoor may run console commands to perform certain actions. This option will require your approval before running any commands.",
      element: <OptionSelect options={["all", "only destructive", "none"]} />,
    },
  },
} as const satisfies Readonly<Record<string, SettingsSection>>;

export type SectionKey = keyof typeof SettingsCatalogue;

/** Lays out one section: a row per setting, title and description beside its control. */
function buildSettingsPage(section: SettingsSection): ReactElement {
  return (
    <div className="space-y-8 mt-20 ml-8 p-4">
      {Object.entries(section).map(([key, entry]) => (
        <div key={key} className="flex flex-wrap space-x-8 space-y-2">
          <div className="max-w-96">
            <h3 className="font-semibold text-lg">{entry.title}</h3>
            <p className="text-gray-500 text-sm line-clamp-3">{entry.description}</p>
          </div>
          <div className="flex items-center">{entry.element}</div>
        </div>
      ))}
    </div>
  );
}

/** The settings page of each section, built once when the script loads. */
export const settingsPages = Object.fromEntries(
  Object.entries(SettingsCatalogue).map(([key, section]) => [key, buildSettingsPage(section)]),
) as Readonly<Record<SectionKey, ReactElement>>;
