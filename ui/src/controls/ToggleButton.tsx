import { useState } from "react";
import { cn } from "../lib/cn";

export interface ToggleButtonProps {
  enabledText?: string;
  disabledText?: string;
}

/** An on/off button whose fill slides in from the lower left when switched on. */
export function ToggleButton({ enabledText = "Enabled", disabledText = "Disabled" }: ToggleButtonProps) {
  const [on, setOn] = useState(false);

  return (
    <button
      className={cn(
        "outline-1 outline-primary p-2 min-w-48 font-semibold cursor-pointer relative overflow-hidden duration-300",
        on ? "text-white" : "text-primary",
      )}
      onClick={() => setOn((value) => !value)}
    >
      <span
        className={cn(
          "inset-0 duration-300 bg-primary block absolute -z-10",
          on ? "translate-x-0 translate-y-0" : "-translate-x-full translate-y-full",
        )}
      />
      {on ? enabledText : disabledText}
    </button>
  );
}
