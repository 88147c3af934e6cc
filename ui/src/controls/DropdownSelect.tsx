import { useState } from "react";

export interface DropdownSelectProps {
  options: string[];
}

/** A button showing the chosen option, with a list that opens below it. */
export function DropdownSelect({ options }: DropdownSelectProps) {
  const [chosen, setChosen] = useState(options[0]);
  const [open, setOpen] = useState(false);

  return (
    <div className="relative min-w-48">
      <button
        className="bg-elevation-1 p-2 w-full font-semibold cursor-pointer"
        onClick={() => setOpen((value) => !value)}
      >
        {chosen}
      </button>
      {open && (
        <ul className="z-10 absolute bg-elevation-1 mt-1 w-full">
          {options.map((option, index) => (
            <li
              key={index}
              className="hover:bg-primary p-2 hover:text-white cursor-pointer"
              onClick={() => {
                setChosen(option);
                setOpen(false);
              }}
            >
              {option}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
